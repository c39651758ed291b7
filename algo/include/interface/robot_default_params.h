/* Compiled-in defaults of every arm model, as data. The configuration store
 * loads them on a model selection; nothing else should write the record. */
#ifndef ROBOT_DEFAULT_PARAMS_H
#define ROBOT_DEFAULT_PARAMS_H

#include <stdint.h>

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ROBOT_DEFAULT_SENSOR_COUNT 4
#define ROBOT_DEFAULT_LINK_VALUES 10

/* Flange-link variant of a sensor: _B, _ZF, then _SF and ISF sharing one. */
#define ROBOT_DEFAULT_FLANGE_VARIANTS 3

typedef struct {
    int16_t dof;
    uint8_t any_sensor;                           /* accepts every sensor value */
    uint8_t sensor_ok[ROBOT_DEFAULT_SENSOR_COUNT]; /* indexed by SensorType */
    /* DH with the _B flange; angles in degrees. */
    float d[ALGO_MAX_JOINTS];
    float a[ALGO_MAX_JOINTS];
    double alpha_deg[ALGO_MAX_JOINTS];
    double offset_deg[ALGO_MAX_JOINTS];
    /* Last joint's d by sensor; unused when the model has no flange table. */
    uint8_t flange_by_sensor;
    float flange_d[ROBOT_DEFAULT_SENSOR_COUNT];
    /* First d by sensor, for the one model whose base changes with it. */
    uint8_t first_d_by_sensor;
    float first_d[ROBOT_DEFAULT_SENSOR_COUNT];
    /* Limits in degrees, degrees per second, degrees per second squared. */
    double pos_max_deg[ALGO_MAX_JOINTS];
    double pos_min_deg[ALGO_MAX_JOINTS];
    double vel_deg[ALGO_MAX_JOINTS];
    double acc_deg[ALGO_MAX_JOINTS];
    float direction[ALGO_MAX_JOINTS];
    /* Links before the flange link (or all links when flange_links is null). */
    const float (*links)[ROBOT_DEFAULT_LINK_VALUES];
    int n_links;
    /* Flange-link variants, indexed by robot_default_flange_variant(). */
    const float (*flange_links)[ROBOT_DEFAULT_LINK_VALUES];
} RobotDefaultParams;

/* Null for a type without defaults (DUR63I, out of range). */
const RobotDefaultParams* robot_default_params(uint32_t type);
int robot_default_flange_variant(uint32_t sensor);
/* Cartesian limits shared by every model. */
extern const TcpCfg robot_default_tcp;

/* Fills the configuration record with the defaults of (type, sensor) and
 * snapshots DH and dynamics; 0, or -1 with nothing written. */
int lib_internal_set_robot_default_config(uint32_t type, uint32_t sensor);

#ifdef __cplusplus
}
#endif

#endif /* ROBOT_DEFAULT_PARAMS_H */
