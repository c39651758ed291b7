// The 43 topics of the facade, in creation order: one line per topic, read by
// the facade's declaration and its definitions alike.
//
// X(stem, method base, reader listener, writer listener, module, topic type,
//   plain record, participant)
// The topic name is the stem followed by "topic"; the participant is pub
// ("Participant_pub") or move ("Participant_move").
#ifndef MOVTOPIC_FASTDDS_TOPICS_H
#define MOVTOPIC_FASTDDS_TOPICS_H

#define MOVTOPIC_FOR_EACH_TOPIC(X) \
    X(coordwork, coord_work, CoordWorkSubListener, CoordWorkPubListener, Frame, CoordWork, CoordWorkData, pub) \
    X(coordtool, coord_tool, CoordToolSubListener, CoordToolPubListener, Frame, CoordTool, CoordToolData, pub) \
    X(coordworkautocali, coord_work_auto_cali, CoordWorkAutoCaliSubListener, CoordWorkAutoCaliPubListener, Frame, AutoCali, AutoCaliData, pub) \
    X(coordtoolautocali, coord_tool_auto_cali, CoordToolAutoCaliSubListener, CoordToolAutoCaliPubListener, Frame, AutoCali, AutoCaliData, pub) \
    X(coordworklist, coord_work_list, CoordWorkListSubListener, CoordWorkListPubListener, Frame, CoordWorkListUpdate, CoordWorkListUpdateData, pub) \
    X(coordtoollist, coord_tool_list, CoordToolListSubListener, CoordToolListPubListener, Frame, CoordToolListUpdate, CoordToolListUpdateData, pub) \
    X(setautotool, set_auto_tool_frame, SetAutoToolFrameSubListener, SetAutoToolFramePubListener, Frame, SetAutoToolFrame, SetAutoToolFrameData, pub) \
    X(paramsetvalue, param_set_value, ParameSetValueSubListener, ParameSetValuePubListener, ParameterConfig, ParamSetValue, ParamSetValueData, pub) \
    X(paramgetvalue, param_get_value, ParameGetValueSubListener, ParameGetValuePubListener, ParameterConfig, GetValue, GetValueData, pub) \
    X(paramsetarray, param_set_array, ParameSetArraySubListener, ParameSetArrayPubListener, ParameterConfig, ParameSetArray, ParameSetArrayData, pub) \
    X(jointhardlimit, joint_hard_limit, JointHardLimitSubListener, JointHardLimitPubListener, Joint, LimitConfig, LimitConfigData, pub) \
    X(jointsoftlimit, joint_soft_limit, JointSoftLimitSubListener, JointSoftLimitPubListener, Joint, LimitConfig, LimitConfigData, pub) \
    X(jointconfig, joint_config, JointConfigSubListener, JointConfigPubListener, Joint, Config, ConfigData, pub) \
    X(armdh, arm_dh, ArmDHSubListener, ArmDHPubListener, Arm, DH, DHData, pub) \
    X(armsetdh, arm_set_dh, ArmSetDHSubListener, ArmSetDHPubListener, Arm, SetDH, SetDHData, pub) \
    X(armsetzerooffset, arm_set_zero_offset, ArmSetZeroOffsetSubListener, ArmSetZeroOffsetPubListener, Arm, SetZeroOffset, SetZeroOffsetData, pub) \
    X(arminfo, arm_config_info, ArmConfigInfoSubListener, ArmConfigInfoPubListener, Arm, ArmConfigInfo, ArmConfigInfoData, pub) \
    X(setarminitpose, set_arm_init_pose, SetArmInitPoseSubListener, SetArmInitPosePubListener, Arm, SetArmInitPose, SetArmInitPoseData, pub) \
    X(armstatus, arm_status, ArmStatusSubListener, ArmStatusPubListener, Arm, ArmStatus, ArmStatusData, pub) \
    X(requestconfig, request_config, RequestConfigSubListener, RequestConfigPubListener, Arm, RequestConfig, RequestConfigData, pub) \
    X(askconfig, ask_config, AskConfigSubListener, AskConfigPubListener, Arm, AskConfig, AskConfigData, pub) \
    X(modbus, modbus, ModBusSubListener, ModBusPubListener, Arm, ModBus, ModBusData, pub) \
    X(syssoftwareversion, sys_software_version, SystemSoftwareVersionSubListener, SystemSoftwareVersionPubListener, SystemConfig, SoftwareVersion, SoftwareVersionData, pub) \
    X(syscustomrobotic, sys_custom_robotic, SystemCustomRoboticSubListener, SystemCustomRoboticPubListener, SystemConfig, CustomRobotic, CustomRoboticData, pub) \
    X(sysgetcontrlstate, sys_get_contrl_state, SystemGetContrlStateSubListener, SystemGetContrlStatePubListener, SystemConfig, GetContrlState, GetContrlStateData, pub) \
    X(syscontrlstate, sys_contrl_state, SystemContrlStateSubListener, SystemContrlStatePubListener, SystemConfig, ContrlState, ContrlStateData, pub) \
    X(sysoperatearm, sys_operate_arm, SystemOPerateArmSubListener, SystemOPerateArmPubListener, SystemConfig, OPerateArm, OPerateArmData, pub) \
    X(sysjointodom, sys_joint_odom, SystemJointOdomSubListener, SystemJointOdomPubListener, SystemConfig, JointOdom, JointOdomData, pub) \
    X(moveteach, move_teach, MoveTeachSubListener, MoveTeachPubListener, MoveConfig, Teach, TeachData, move) \
    X(movej, movej, MoveJSubListener, MoveJPubListener, MoveConfig, MoveJ, MoveJData, move) \
    X(movepose, move_pose, MovePoseSubListener, MovePosePubListener, MoveConfig, Pose, PoseData, move) \
    X(movel, movel, MoveLSubListener, MoveLPubListener, MoveConfig, MoveL, MoveLData, move) \
    X(moves, moves, MoveSSubListener, MoveSPubListener, MoveConfig, MoveL, MoveLData, move) \
    X(movejp, movejp, MoveJPSubListener, MoveJPPubListener, MoveConfig, MoveL, MoveLData, move) \
    X(movec, movec, MoveCSubListener, MoveCPubListener, MoveConfig, MoveC, MoveCData, move) \
    X(moveconfig, move_config, MoveConfigSubListener, MoveConfigPubListener, MoveConfig, Config, ConfigData, move) \
    X(moveteachnormal, move_teach_normal, MoveTeachNormalSubListener, MoveTeachNormalPubListener, MoveConfig, TeachNormal, TeachNormalData, move) \
    X(moveteachstep, move_teach_step, MoveTeachStepSubListener, MoveReachStepPubListener, MoveConfig, TeachStep, TeachStepData, move) \
    X(movereach, move_reach, MoveReachSubListener, MoveReachPubListener, MoveConfig, MoveReach, MoveReachData, move) \
    X(movetrajecttoryconnect, move_trajecttory_connect, MoveTrajecttoryConnectSubListener, MoveTrajecttoryConnectPubListener, MoveConfig, MoveTrajecttoryConnect, MoveTrajecttoryConnectData, move) \
    X(movesetstartmutidragteach, move_set_start_mutidrag_teach, MoveSetStartMutiDragTeachSubListener, MoveSetStartMutiDragTeachPubListener, MoveConfig, SetStartMutiDragTeach, SetStartMutiDragTeachData, move) \
    X(forcepositioncontrol, force_position_control, ForcePositionControlSubListener, ForcePositionControlPubListener, MoveConfig, ForcePositionControl, ForcePositionControlData, move) \
    X(movecanfd, move_canfd, MoveCanfdSubListener, MoveCanfdPubListener, MoveConfig, MoveCanfd, MoveCanfdData, move)

#endif  // MOVTOPIC_FASTDDS_TOPICS_H
