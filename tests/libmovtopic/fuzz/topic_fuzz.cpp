// libFuzzer target: the first byte picks a topic type, the rest is handed to
// its deserialize as a payload. Whatever decodes must re-encode in XCDR1 and
// XCDR2 into exactly the size the size provider announced, decode again, and
// encode to the same bytes a second time.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ArmPubSubTypes.h"
#include "FramePubSubTypes.h"
#include "JointPubSubTypes.h"
#include "MoveConfigPubSubTypes.h"
#include "ParameterConfigPubSubTypes.h"
#include "SystemConfigPubSubTypes.h"
#include "TopicList.h"

namespace {

using eprosima::fastrtps::rtps::SerializedPayload_t;

template<class PubSub>
void check(const uint8_t* data, size_t size)
{
    static PubSub support;
    SerializedPayload_t payload(static_cast<uint32_t>(size + 1));
    if (size != 0)
    {
        std::memcpy(payload.data, data, size);
    }
    payload.length = static_cast<uint32_t>(size);

    typename PubSub::type sample;
    if (!support.deserialize(&payload, &sample))
    {
        return;
    }
    for (auto rep : {eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION, eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION})
    {
        const uint32_t announced = support.getSerializedSizeProvider(&sample, rep)();
        SerializedPayload_t first(announced);
        if (!support.serialize(&sample, &first, rep) || first.length != announced)
        {
            __builtin_trap();
        }
        typename PubSub::type again;
        if (!support.deserialize(&first, &again))
        {
            __builtin_trap();
        }
        SerializedPayload_t second(announced);
        if (!support.serialize(&again, &second, rep) || second.length != first.length ||
            std::memcmp(first.data, second.data, first.length) != 0)
        {
            __builtin_trap();
        }
    }
}

using Check = void (*)(const uint8_t*, size_t);

#define MOVTOPIC_FUZZ_CHECK(m, s) &check<m::s##PubSubType>,
const Check kChecks[] = {MOVTOPIC_FOR_EACH_STRUCT(MOVTOPIC_FUZZ_CHECK)};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    kChecks[data[0] % MOVTOPIC_STRUCT_COUNT](data + 1, size - 1);
    return 0;
}
