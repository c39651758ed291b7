// What tests see of the simulated arm hardware (MOVARC_HW=sim).
#ifndef SIM_ARM_H
#define SIM_ARM_H

#include <termios.h>

#include <cstdint>
#include <vector>

#include "sim_bridge.h"
#include "sim_gpio.h"
#include "sim_nodes.h"

namespace qv_sim {

// True when the device layer of this process runs on the simulation.
bool active();

std::vector<GpioEdge> gpio_edges();
void clear_gpio_edges();
int gpio_level(int chip, int line);
// Drives an input line from outside, as a switch on a digital input would.
void set_gpio_input(int chip, int line, int value);

SimBridge& bridge();
// Joints, tool board and second-bus node behind the bridge; silent until
// the logic power line (IO_POWER_5V) is high.
SimNodes& nodes();
// The drives take on the dynamics of the robot model now configured in the
// algorithm library. Call from the thread that configured it, before the
// motion thread uses the dynamics (see arm_model_from_store).
void load_arm_model();

struct SpiSettings {
    bool open;
    uint32_t mode;
    uint8_t bits;
    uint32_t max_speed_hz;
};
SpiSettings spi_settings(int fd);

// The settings last written to a serial port; false for a port never opened.
bool serial_termios(const char* path, struct termios* out);
std::vector<uint8_t> serial_written(const char* path);

// Simulated descriptors now open (chips, line handles, SPI and serial).
int open_descriptors();

// Every ioctl with this request fails with err until clear_faults().
void fail_ioctl(unsigned long request, int err);
void clear_faults();

// Lines low, logs, FIFOs, queues, faults and nodes cleared; descriptors stay open.
void reset();

} // namespace qv_sim

#endif // SIM_ARM_H
