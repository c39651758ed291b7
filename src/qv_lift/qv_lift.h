// A lift drive on the tool-board pattern: not driven yet.
#pragma once

#include <cstdint>

extern uint8_t lift_canid;

void lift_online(uint8_t canid);
void lift_data_handle(uint32_t can_id, uint8_t ack, uint8_t* data);
void lift_read_data(uint8_t addr, uint8_t len);
int lift_write_data(uint8_t addr, uint8_t len, const uint16_t* data);
int config_lift_start_run();
