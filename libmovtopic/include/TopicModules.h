// The topic-type headers of all six modules, for code that also uses the plain
// records of idltostruct.h.
//
// The two topic enumerations name their enumerators exactly like their record
// twins in the same namespaces, so the two could not be declared in one
// translation unit. Here the topic spelling gets a TOPIC_ prefix; enumerator
// names appear in no symbol, so the types stay the same everywhere. Include
// this header before any other topic-type header.
#ifndef MOVTOPIC_TOPIC_MODULES_H
#define MOVTOPIC_TOPIC_MODULES_H

#if defined(MOVTOPIC_MOVECONFIG_H) || defined(MOVTOPIC_PARAMETERCONFIG_H)
#error "TopicModules.h must come before MoveConfig.h and ParameterConfig.h"
#endif

#define TEACH_STOP_ENUM TOPIC_TEACH_STOP_ENUM
#define MOVE_STOP_ENUM TOPIC_MOVE_STOP_ENUM
#define MOVE_SLOW_STOP_ENUM TOPIC_MOVE_SLOW_STOP_ENUM
#define MOVE_PAUSE_ENUM TOPIC_MOVE_PAUSE_ENUM
#define MOVE_CONTINUE_ENUM TOPIC_MOVE_CONTINUE_ENUM
#define MOVE_EMERGENCY_STOP_ENUM TOPIC_MOVE_EMERGENCY_STOP_ENUM
#define TYPE_INT_ENUM TOPIC_TYPE_INT_ENUM
#define TYPE_STRING_ENUM TOPIC_TYPE_STRING_ENUM
#define TYPE_FLOAT_ENUM TOPIC_TYPE_FLOAT_ENUM

#include "ArmPubSubTypes.h"
#include "FramePubSubTypes.h"
#include "JointPubSubTypes.h"
#include "MoveConfigPubSubTypes.h"
#include "ParameterConfigPubSubTypes.h"
#include "SystemConfigPubSubTypes.h"

#undef TEACH_STOP_ENUM
#undef MOVE_STOP_ENUM
#undef MOVE_SLOW_STOP_ENUM
#undef MOVE_PAUSE_ENUM
#undef MOVE_CONTINUE_ENUM
#undef MOVE_EMERGENCY_STOP_ENUM
#undef TYPE_INT_ENUM
#undef TYPE_STRING_ENUM
#undef TYPE_FLOAT_ENUM

#endif  // MOVTOPIC_TOPIC_MODULES_H
