// Encode and decode speed of the busiest topic types through their type
// supports, in XCDR1 (what Fast DDS 2.9 writers send) and XCDR2.
#include <benchmark/benchmark.h>

#include <string>

#include "ArmPubSubTypes.h"
#include "MoveConfigPubSubTypes.h"
#include "ParameterConfigPubSubTypes.h"

namespace {

using eprosima::fastdds::dds::DataRepresentationId_t;
using eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION;
using eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION;
using eprosima::fastrtps::rtps::SerializedPayload_t;

// Measures encoding and decoding of three message types in two wire representations, twelve
// benchmarks in all. One builder per type fills a sample, and a static initialiser registers the
// runs for it. Each run allocates a payload sized for its sample and representation, then repeats
// one operation on that buffer. Decoding first encodes the sample once, so its input comes from
// the same type support.
Arm::ArmStatus arm_status()
{
    Arm::ArmStatus s;
    for (int i = 0; i < 10; ++i)
    {
        Arm::JointInfo& j = s.joints()[i];
        j.id(i + 1);
        j.en_flag(1);
        j.current_angle(12.5f * static_cast<float>(i));
        j.current(0.75f);
        j.speed(3.0f);
        j.online(i < 6);
    }
    s.pose_data().position().x(0.4f);
    s.pose_data().quaternion().w(1.0f);
    s.force_tool().fz(-9.81f);
    s.error_code(0);
    s.work_mode(2);
    s.hand_state().status()[2] = 7;
    s.arm_voltage(48.0f);
    return s;
}

// Fields not set here keep the defaults of the generated type but are still encoded.
MoveConfig::MoveCanfd move_canfd()
{
    MoveConfig::MoveCanfd m;
    m.mode(1);
    for (int i = 0; i < 10; ++i)
    {
        m.joint_target()[i] = 1.5f * static_cast<float>(i);
    }
    m.position_target()[6] = 1.0f;
    m.force_position().axis_desired_force()[2] = 5.0f;
    return m;
}

ParameterConfig::ParamSetValue param_set_value()
{
    ParameterConfig::ParamSetValue p;
    p.command("set_robot");
    const char* names[] = {"arm_type", "sener_type", "dof", "period"};
    for (const char* name : names)
    {
        // Each entry carries a string, an integer and a float whatever its type says, so the four
        // differ only in the length of their name.
        ParameterConfig::SetValue v;
        v.param(name);
        v.type(ParameterConfig::TYPE_STRING_ENUM);
        v.string_value("VO65");
        v.int_value(6);
        v.float_value(0.001f);
        p.value().push_back(v);
    }
    return p;
}

// The sample comes by value because the calling lambda holds a const copy, while the type support
// is handed a modifiable pointer.
template<class PubSub>
void encode(benchmark::State& state, typename PubSub::type sample, DataRepresentationId_t rep)
{
    PubSub support;
    // The provider is a callable; the second pair of parentheses runs it to get the byte count.
    SerializedPayload_t payload(support.getSerializedSizeProvider(&sample, rep)());
    for (auto _ : state)
    {
        bool ok = support.serialize(&sample, &payload, rep);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(payload.data);
    }
    // Uses the length written by serialize, not the allocated size: 1000 passes of 200 bytes count
    // as 200,000.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * payload.length);
}

template<class PubSub>
void decode(benchmark::State& state, typename PubSub::type sample, DataRepresentationId_t rep)
{
    PubSub support;
    SerializedPayload_t payload(support.getSerializedSizeProvider(&sample, rep)());
    // Without a valid payload there is nothing to decode, so the run is marked as failed and
    // leaves before the loop.
    if (!support.serialize(&sample, &payload, rep))
    {
        state.SkipWithError("encode failed");
        return;
    }
    // Shared by all passes, so storage gained by strings and sequences in one pass can serve the
    // next.
    typename PubSub::type out;
    for (auto _ : state)
    {
        // No representation is passed: it is read from the encapsulation header at the start of
        // the payload.
        bool ok = support.deserialize(&payload, &out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * payload.length);
}

template<class PubSub>
void register_pair(const std::string& name, typename PubSub::type sample)
{
    const struct
    {
        const char* suffix;
        DataRepresentationId_t rep;
    } reps[] = {{"XCDR1", XCDR_DATA_REPRESENTATION}, {"XCDR2", XCDR2_DATA_REPRESENTATION}};
    for (const auto& r : reps)
    {
        // Captured by value, as the lambdas run long after this function and its table are gone.
        const DataRepresentationId_t rep = r.rep;
        benchmark::RegisterBenchmark(("encode/" + name + "/" + r.suffix).c_str(),
                                     [sample, rep](benchmark::State& st) { encode<PubSub>(st, sample, rep); });
        benchmark::RegisterBenchmark(("decode/" + name + "/" + r.suffix).c_str(),
                                     [sample, rep](benchmark::State& st) { decode<PubSub>(st, sample, rep); });
    }
}

// The variable exists for its initialiser, which registers the benchmarks during static
// initialisation, before main looks for them.
const bool registered = []
{
    register_pair<Arm::ArmStatusPubSubType>("ArmStatus", arm_status());
    register_pair<MoveConfig::MoveCanfdPubSubType>("MoveCanfd", move_canfd());
    register_pair<ParameterConfig::ParamSetValuePubSubType>("ParamSetValue", param_set_value());
    return true;
}();

}  // namespace
