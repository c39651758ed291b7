// The mode base and the state machine: dispatch, ownership, promotion and
// their log lines.
#include <gtest/gtest.h>

#include <cmath>

#include "motion_test_util.h"
#include "qv_motion_tick.h"

using mtest::LogWatch;
using mtest::ScriptedMode;

namespace {

// Drives qvStateMachine and the mode base with ScriptedMode, which records the operations called
// on it and returns the results a test sets. Dispatch is checked on a mode by itself, then the
// current and next slots of the machine, then whole passes of the tick, the collision stop and the
// simulation pass. The fixture's sm is a reference to the one global machine in QvBaseData that
// those passes work on, so state is reset before and after a test. A shared deleted counter shows
// what the machine has destroyed, since a deleted mode can no longer be asked.
class StateMachineTest : public ::testing::Test {
protected:
    void SetUp() override { mtest::reset_motion_state(); }
    void TearDown() override { mtest::reset_motion_state(); }
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
};

struct DispatchCase {
    FunStatus status;
    FunStatus called; // NONE: no operation, the mode is finished at once
};

// Needs no machine fixture: the mode lives on the stack and is not handed to the global machine.
class DispatchTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTest, EachStatusRunsItsOperation)
{
    ScriptedMode m(2);
    m.current_status = GetParam().status;
    int r = m.funcRun();
    if (GetParam().called == NONE) {
        // A result of 1 means finished, so a status without an operation ends the mode instead of
        // leaving it in place for good. The rows include STATUS_MAX and 15, which must take this
        // path too.
        EXPECT_EQ(r, 1);
        EXPECT_TRUE(m.calls.empty());
    } else {
        EXPECT_EQ(r, 0);
        ASSERT_EQ(m.calls.size(), 1u);
        EXPECT_EQ(m.calls[0], GetParam().called);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, DispatchTest,
    ::testing::Values(DispatchCase{NONE, NONE}, DispatchCase{WAIT, WAIT},
                      DispatchCase{CONFIG, CONFIG}, DispatchCase{LOOP, LOOP},
                      DispatchCase{PAUSE, PAUSE}, DispatchCase{CONTINUE, CONTINUE},
                      DispatchCase{STOP, STOP}, DispatchCase{SLOW_STOP, SLOW_STOP},
                      DispatchCase{STATUS_MAX, NONE}, DispatchCase{(FunStatus)15, NONE}));

TEST(ModeBase, TransitionOfTheBaseFinishesAndStatusChangesAreLogged)
{
    ScriptedMode m(2);
    LogWatch log;
    const FunStatus order[] = {WAIT, CONFIG, LOOP, PAUSE, CONTINUE, STOP, TRANSITION};
    const char* names[] = {"WAIT", "CONFIG", "LOOP", "PAUSE", "CONTINUE", "STOP", "TRANSITION"};
    for (FunStatus s : order)
        m.funcSetCurrenStatus(s);
    // The newline in the pattern ties the match to the end of the log line, so a longer text that
    // starts with the same status name does not count.
    for (const char* n : names)
        EXPECT_EQ(log.count(std::string("current_status changed ") + n + "\n"), 1) << n;
    EXPECT_EQ(m.funcGetCurrenStatus(), TRANSITION);
    // The loop above left the mode in TRANSITION. That status has no row in the dispatch table
    // because the base answers it with 1, like NONE.
    EXPECT_EQ(m.funcRun(), 1);
}

TEST_F(StateMachineTest, CurrentIsTakenOnlyWhenNoneRuns)
{
    LogWatch log;
    auto* a = new ScriptedMode(2);
    // On the stack on purpose: the machine must refuse it while a is current. Had it been taken, a
    // later funcDelete would delete an object that was not made with new.
    ScriptedMode b(6);
    sm.setCurrentClass(a);
    sm.setCurrentClass(&b); // refused: the caller keeps b
    EXPECT_EQ(sm.getCurrentClass(), a);
    EXPECT_EQ(sm.funCurrentMode(), 2);
    EXPECT_EQ(log.count("currentMontion is 2"), 1);
    EXPECT_EQ(log.count("currentMontion is 6"), 0);
}

TEST_F(StateMachineTest, EmptyMachineAnswersNone)
{
    EXPECT_EQ(sm.funCurrentMode(), 0);
    EXPECT_EQ(sm.funcGetCurrenStatus(), NONE);
    // With no mode the result is 0, the value of a step that goes on, not 1 for a finished one.
    // The calls below must cope with the empty slot as well.
    EXPECT_EQ(sm.funcRun(), 0);
    sm.funcSetCurrenStatus(LOOP);
    sm.funcDelete();
    sm.funcStopAndClearStatus();
    EXPECT_EQ(sm.getCurrentClass(), nullptr);
}

TEST_F(StateMachineTest, SecondNextModeReplacesTheFirst)
{
    int deleted = 0;
    LogWatch log;
    sm.setNextClass(new ScriptedMode(1, &deleted));
    sm.setNextClass(new ScriptedMode(7, &deleted));
    // Both modes share the counter. One deletion means the first was destroyed and the second was
    // kept, which the read of nextMontion at the end relies on.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(log.count("config nextMontion is not null"), 1);
    EXPECT_EQ(log.count("nextMontion is 1"), 1);
    EXPECT_EQ(log.count("nextMontion is 7"), 1);
    EXPECT_EQ(sm.nextMontion->funCurrentMode(), 7);
}

TEST_F(StateMachineTest, DeletePromotesTheNextMode)
{
    int deleted = 0;
    sm.setCurrentClass(new ScriptedMode(2, &deleted));
    sm.setNextClass(new ScriptedMode(3, &deleted));
    LogWatch log;
    sm.funcDelete();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(sm.funCurrentMode(), 3);
    EXPECT_EQ(sm.nextMontion, nullptr);
    EXPECT_EQ(log.count("next is not nullptr 1 3"), 1);
    EXPECT_EQ(log.count("next is not nullptr2 3"), 1);
    // Nothing waits any more, so this deletion leaves the current slot empty rather than
    // promoting.
    sm.funcDelete();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(sm.getCurrentClass(), nullptr);
}

TEST_F(StateMachineTest, StopAndClearStopsCurrentAndDropsNext)
{
    int deleted = 0;
    sm.setCurrentClass(new ScriptedMode(2, &deleted));
    sm.funcSetCurrenStatus(LOOP);
    sm.setNextClass(new ScriptedMode(3, &deleted));
    LogWatch log;
    sm.funcStopAndClearStatus();
    // STOP can only be read while the current mode is still there, as an empty machine answers
    // NONE. The one deletion counted below is therefore the waiting mode; the current one stays to
    // carry out its stop in later steps.
    EXPECT_EQ(sm.funcGetCurrenStatus(), STOP);
    EXPECT_EQ(log.count("current_status changed STOP"), 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(sm.nextMontion, nullptr);
}

TEST_F(StateMachineTest, ForwardingOperationsReachTheCurrentMode)
{
    auto* m = new ScriptedMode(2);
    // One result differs from the zeros, so the test sees that the machine passes on the mode's
    // own return value.
    m->results[STOP] = 1;
    sm.setCurrentClass(m);
    EXPECT_EQ(sm.startConfig(), 0);
    EXPECT_EQ(sm.funcLoop(), 0);
    EXPECT_EQ(sm.funcPause(), 0);
    EXPECT_EQ(sm.funcContinue(), 0);
    EXPECT_EQ(sm.funcStop(), 1);
    EXPECT_EQ(sm.funcSlowStop(), 0);
    // The recorded order shows that a forwarded call reaches its own operation directly, without
    // going through the status dispatch of funcRun.
    EXPECT_EQ(m->calls, (std::vector<FunStatus>{CONFIG, LOOP, PAUSE, CONTINUE, STOP, SLOW_STOP}));
}

// The control tick with a mode in each status: whether the mode is stepped,
// whether it is gone afterwards and whether the waiting mode took its place.
struct TickCase {
    FunStatus status;
    int result; // what the scripted operation returns
    bool stepped;
    bool deleted;
};

class TickRowTest : public StateMachineTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickRowTest, TickStepsDeletesAndPromotes)
{
    int deleted = 0;
    auto* m = new ScriptedMode(2, &deleted);
    m->current_status = GetParam().status;
    // The script is indexed by status, so a value at or past STATUS_MAX falls back to slot 0 to
    // stay within range.
    m->results[GetParam().status < STATUS_MAX ? GetParam().status : 0] = GetParam().result;
    auto* next = new ScriptedMode(6);
    // A promoted mode left in NONE would be deleted by the second tick; LOOP lets that tick step
    // it.
    next->current_status = LOOP;
    sm.setCurrentClass(m);
    sm.setNextClass(next);
    LogWatch log;
    func_ctrl_mode_handle();
    // The counter is checked before m is touched, because m dangles once the tick has deleted it.
    // For the same reason the stepped column is compared only for modes that survive.
    EXPECT_EQ(deleted, GetParam().deleted ? 1 : 0);
    if (GetParam().deleted) {
        EXPECT_EQ(sm.getCurrentClass(), next);
        EXPECT_TRUE(next->calls.empty()); // stepped from the next tick on
        func_ctrl_mode_handle();
        EXPECT_EQ(next->calls.size(), 1u);
    } else {
        EXPECT_EQ(sm.getCurrentClass(), m);
        EXPECT_EQ(m->calls.size(), GetParam().stepped ? 1u : 0u);
    }
}

// Any non-zero result here ends the mode, the negative -2 as well as 1. NONE and TRANSITION end it
// whatever the script says.
INSTANTIATE_TEST_SUITE_P(
    Rows, TickRowTest,
    ::testing::Values(TickCase{NONE, 0, false, true}, TickCase{TRANSITION, 0, false, true},
                      TickCase{LOOP, 0, true, false}, TickCase{LOOP, 1, true, true},
                      TickCase{STOP, -2, true, true}, TickCase{WAIT, 0, true, false},
                      TickCase{PAUSE, 0, true, false}));

TEST_F(StateMachineTest, TickWithoutModeSendsAStatusRead)
{
    func_ctrl_mode_handle();
    auto frames = mtest::drain(QvBaseData::queue_canfd0_cmd);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].can_id, CANID_RADIO_STATUS_READ);
}

TEST_F(StateMachineTest, TickTurnsTheCommandOfTheStepIntoOneFrame)
{
    auto* m = new ScriptedMode(2);
    m->current_status = LOOP;
    m->push = true;
    sm.setCurrentClass(m);
    func_ctrl_mode_handle();
    // The step runs before the joint queue is turned into frames, so its command leaves in the
    // same tick. The single frame below also shows that no status read is sent beside it.
    EXPECT_TRUE(QvBaseData::queue_joint_cmd.empty());
    auto frames = mtest::drain(QvBaseData::queue_canfd0_cmd);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].can_id, CANID_RADIO_POS);
}

// Flow control: the feedback reaches the library in every row, the mode
// is stepped only below both limits.
struct FlowCase {
    int fifo;
    size_t queued;
    bool stepped;
};

class FlowTest : public StateMachineTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowTest, CongestionSkipsTheStepButNotTheFeedback)
{
    auto* m = new ScriptedMode(2);
    m->current_status = LOOP;
    sm.setCurrentClass(m);
    QvBaseData::fdcan1_fifo = GetParam().fifo;
    for (size_t i = 0; i < GetParam().queued; i++)
        QvBaseData::queue_canfd0_cmd.enqueue(CanFdDataCmd{});
    // The angle depends on the row's fifo value, so feedback kept from a row with another value
    // would not match. With fifo 4 the joint is at 34 degrees, and the library must hold 0.5934
    // rad plus the DH offset.
    QvBaseData::joint_info[1].pos = 30.0f + GetParam().fifo;
    QvBaseData::joints_cmd[1] = -12.0f;
    func_ctrl_mode_handle();
    EXPECT_EQ(m->calls.size(), GetParam().stepped ? 1u : 0u);
    // The library keeps modeling angles: user angle plus DH offset.
    DH dh = {};
    libalgo_get_dh_value(&dh);
    RobotState s = {};
    libalgo_get_robot_feedback_data(&s);
    EXPECT_NEAR(s.fb_position[1], (30.0 + GetParam().fifo) * M_PI / 180 + dh.offset[1], 1e-6);
    EXPECT_NEAR(s.ref_position[1], -12.0 * M_PI / 180 + dh.offset[1], 1e-6);
}

// The first row holds the largest values that still allow a step, fifo 4 with 5 queued frames. A
// fifo of 5 or 6 queued frames is enough by itself to skip it.
INSTANTIATE_TEST_SUITE_P(Rows, FlowTest,
                         ::testing::Values(FlowCase{4, 5, true}, FlowCase{5, 0, false},
                                           FlowCase{0, 6, false}, FlowCase{0, 0, true}));

TEST_F(StateMachineTest, CollisionStopsTheRunningModeOnly)
{
    QvBaseData::arm_config.collision_stage = 3;
    LogWatch log;
    motion_collision_stop(); // nothing runs: nothing changes
    EXPECT_EQ(QvBaseData::sys_err, 0);
    EXPECT_EQ(log.count("collosion stop"), 0);

    auto* m = new ScriptedMode(2);
    sm.setCurrentClass(m);
    motion_collision_stop(); // status NONE: the error, but no STOP
    EXPECT_EQ(QvBaseData::sys_err, ENUM_COLLOSION_ERROR);
    EXPECT_EQ(m->current_status, NONE);
    m->current_status = LOOP;
    motion_collision_stop();
    EXPECT_EQ(m->current_status, STOP);
    motion_collision_stop(); // already STOP: set again
    // Three calls found a mode, in NONE, LOOP (3) and STOP (6). The last two set STOP, which gives
    // the two status changes counted below; the call on the empty machine logged nothing.
    EXPECT_EQ(log.count("collosion stop QvBaseData::arm_config.collision_stage 3"), 3);
    EXPECT_EQ(log.count("QvBaseData::qvMotionHandle.funcGetCurrenStatus 3"), 1);
    EXPECT_EQ(log.count("QvBaseData::qvMotionHandle.funcGetCurrenStatus 6"), 1);
    EXPECT_EQ(log.count("current_status changed STOP"), 2);
}

TEST_F(StateMachineTest, SimulationPassStepsWithoutBus)
{
    int deleted = 0;
    auto* m = new ScriptedMode(2, &deleted);
    m->current_status = LOOP;
    m->results[LOOP] = 1;
    sm.setCurrentClass(m);
    sm.setNextClass(new ScriptedMode(6));
    LogWatch log;
    motion_simulation_pass();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(sm.funCurrentMode(), 6);
    EXPECT_EQ(log.count("funcGetCurrenStatus is 3"), 1);
    // Unlike the control tick, this pass queues no frame, not even a status read.
    EXPECT_TRUE(QvBaseData::queue_canfd0_cmd.empty());
    motion_simulation_pass(); // the promoted mode in NONE: finished at once
    EXPECT_EQ(sm.getCurrentClass(), nullptr);
}

} // namespace
