/*
 * Switches the supply rails in sequence, releases the nodes from their bootloaders and requests
 * identity and limit registers from the tool and the joints. The steps are paced by fixed waits,
 * not by answers, so a return of 0 means that the sequence ran, not that every node replied.
 */
#include "qv_sys_init.h"

#include <chrono>
#include <thread>

#include "qvBase.h"
#include "qv_ending.h"
#include "qv_fdcan_data.h"
#include "qv_gpio.h"
#include "qv_joint_cfg.h"
#include "qv_joint_regsiters.h"
#include "qv_log.h"
#include "qv_mcu_isp_update.h"

namespace {

// Node ids addressed at bring-up on each bus, whatever the arm has.
constexpr uint8_t kBringUpNodes = 10;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

int qv_power_init()
{
    qv_gpio_ctrl(IO_POWER_5V, 0);
    qv_gpio_ctrl(IO_POWER_RELAY, 0);
    mcu_isp_up();
    sleep_ms(100);
    return 0;
}

int qv_sys_init()
{
    QvBaseData::work_mode = CTRL_MODE_INIT;

    // Both rails go off first, so bring-up begins with them off even if they were on. The relay
    // follows the 5 V rail by two seconds.
    qv_gpio_ctrl(IO_POWER_5V, 0);
    qv_gpio_ctrl(IO_POWER_RELAY, 0);
    sleep_ms(100);
    qv_gpio_ctrl(IO_POWER_5V, 1);
    sleep_ms(2000);
    qv_gpio_ctrl(IO_POWER_RELAY, 1);
    QvBaseData::arm_config.robot_power = 1;

    // Every node waits in its bootloader after power-up until released.
    uint8_t tool_release[4] = {0x02, ENDING_REG_BOOT, BOOT_CMD_RELEASE, 0x00};
    funcGeneralFrameWR(ARM_DEVICE1, ENDING_NODE_ID, tool_release, sizeof(tool_release));
    for (uint8_t node = 0; node < kBringUpNodes; ++node) {
        uint8_t release[3] = {0x02, JOINT_CMD_BOOT, BOOT_CMD_RELEASE};
        funcGeneralFrameWR(ARM_DEVICE1, node, release, sizeof(release));
        funcGeneralFrameWR(ARM_DEVICE2, node, release, sizeof(release));
    }

    // Preset before the tool is asked for these values; doing it after the reads could overwrite
    // an answer already stored.
    QvBaseData::ending_status.six_force_manu = 0xFFFF;
    QvBaseData::ending_status.six_force_version = 0xFFFF;

    sleep_ms(10000);

    ending_read_data(ENDING_REG_HARD_VERSION, 1);
    ending_read_data(ENDING_REG_SOFT_VERSION, 1);
    ending_read_data(ENDING_REG_FORCE_MANU, 1);
    ending_read_data(ENDING_REG_FORCE_VERSION, 1);

    // The position limits are read as two registers, the other values as one. The pause after each
    // request spreads the traffic: seven entries take 70 ms.
    const struct {
        uint8_t reg;
        uint8_t count;
    } reads[] = {
        {JOINT_CMD_SYS_ID, 1},        {JOINT_CMD_FW_VERSION, 1},   {JOINT_CMD_MAX_SPEED, 1},
        {JOINT_CMD_MAX_ACC, 1},       {JOINT_CMD_MAX_DEC, 1},      {JOINT_CMD_MIN_POSITION, 2},
        {JOINT_CMD_MAX_POSITION, 2},
    };
    for (const auto& r : reads) {
        funcRadioRegisterRead(ARM_DEVICE1, JOINT_INDEX_ALL, r.reg, r.count);
        sleep_ms(10);
    }

    funcConfigJointServoMode(ENUM_POS_SERVO_MODE);

    // The second bus is asked node by node, where the first took one request per register for all
    // joints.
    for (uint8_t node = 0; node < kBringUpNodes; ++node) {
        funcGeneralJointregistRead(ARM_DEVICE2, node, JOINT_CMD_SYS_ID, 1);
        funcGeneralJointregistRead(ARM_DEVICE2, node, JOINT_CMD_FW_VERSION, 1);
        funcGeneralJointregistRead(ARM_DEVICE2, node, JOINT_CMD_MAX_ACC, 1);
        funcGeneralJointregistRead(ARM_DEVICE2, node, JOINT_CMD_MAX_SPEED, 1);
        funcGeneralJointregistRead(ARM_DEVICE2, node, JOINT_CMD_MIN_POSITION, 2);
        funcGeneralJointregistRead(ARM_DEVICE2, node, JOINT_CMD_MAX_POSITION, 2);
        sleep_ms(10);
    }

    QV_LOG(ELOG_LVL_INFO, "joint init ok");
    sleep_ms(1000);
    // Set last, after waits that add up to 100 + 2000 + 10000 + 70 + 100 + 1000 = 13270 ms.
    QvBaseData::work_mode = CTRL_MODE_WAIT_CFG;
    return 0;
}
