// Type support shared by every topic type: one instantiation per struct, made
// in the generated type-support sources.
//
// Fast DDS 2.9 knows only the two-argument serialize and the one-argument size
// provider and always asks for XCDR1 through them; the overloads taking a data
// representation are the ones of the newer TopicDataType and give XCDR2.
#ifndef MOVTOPIC_TOPIC_TYPE_SUPPORT_H
#define MOVTOPIC_TOPIC_TYPE_SUPPORT_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>

#include <fastdds/dds/core/policy/QosPolicies.hpp>
#include <fastdds/dds/topic/TopicDataType.hpp>
#include <fastdds/rtps/common/InstanceHandle.h>
#include <fastdds/rtps/common/SerializedPayload.h>
#include <fastrtps/utils/md5.h>

#include "TopicCdr.h"

namespace movtopic {

template<class Sample>
class TopicTypeSupport : public eprosima::fastdds::dds::TopicDataType
{
public:
    typedef Sample type;
    using DataRepresentationId_t = eprosima::fastdds::dds::DataRepresentationId_t;
    using SerializedPayload_t = eprosima::fastrtps::rtps::SerializedPayload_t;
    using InstanceHandle_t = eprosima::fastrtps::rtps::InstanceHandle_t;

    ~TopicTypeSupport() override
    {
        delete[] m_keyBuffer;
    }

    TopicTypeSupport(const TopicTypeSupport&) = delete;
    TopicTypeSupport& operator=(const TopicTypeSupport&) = delete;

    bool serialize(void* data, SerializedPayload_t* payload) override
    {
        return serialize(data, payload, eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION);
    }

    virtual bool serialize(void* data, SerializedPayload_t* payload, DataRepresentationId_t data_representation)
    {
        using namespace eprosima::fastcdr;
        const CdrVersion version = version_of(data_representation);
        FastBuffer buffer(reinterpret_cast<char*>(payload->data), payload->max_size);
        XCdr ser(buffer, Cdr::DEFAULT_ENDIAN, version);
        payload->encapsulation = ser.endianness() == Cdr::BIG_ENDIANNESS ? CDR_BE : CDR_LE;
        try
        {
            ser.set_encoding_flag(version == CdrVersion::XCDRv2 ? EncodingAlgorithmFlag::DELIMIT_CDR2
                                                                : EncodingAlgorithmFlag::PLAIN_CDR);
            ser.serialize_encapsulation();
            eprosima::fastcdr::serialize(ser, *static_cast<const Sample*>(data));
        }
        catch (const eprosima::fastcdr::exception::Exception&)
        {
            return false;
        }
        payload->length = static_cast<uint32_t>(ser.get_serialized_data_length());
        return true;
    }

    bool deserialize(SerializedPayload_t* payload, void* data) override
    {
        using namespace eprosima::fastcdr;
        try
        {
            FastBuffer buffer(reinterpret_cast<char*>(payload->data), payload->length);
            XCdr deser(buffer, Cdr::DEFAULT_ENDIAN, CdrVersion::XCDRv2);
            deser.read_encapsulation();
            payload->encapsulation = deser.endianness() == Cdr::BIG_ENDIANNESS ? CDR_BE : CDR_LE;
            eprosima::fastcdr::deserialize(deser, *static_cast<Sample*>(data));
        }
        catch (const eprosima::fastcdr::exception::Exception& e)
        {
            refused(e.what());
            return false;
        }
        catch (const std::exception& e)
        {
            // bad_alloc or length_error from a payload we could not hold:
            // a refused sample, never the end of the process.
            refused(e.what());
            return false;
        }
        return true;
    }

    std::function<uint32_t()> getSerializedSizeProvider(void* data) override
    {
        return getSerializedSizeProvider(data, eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION);
    }

    virtual std::function<uint32_t()> getSerializedSizeProvider(void* data,
                                                                DataRepresentationId_t data_representation)
    {
        const Sample* sample = static_cast<const Sample*>(data);
        return [sample, data_representation]() -> uint32_t
        {
            try
            {
                eprosima::fastcdr::CdrSizeCalculator calculator(version_of(data_representation));
                size_t current_alignment = 0;
                return static_cast<uint32_t>(
                           eprosima::fastcdr::calculate_serialized_size(calculator, *sample, current_alignment)) +
                       4u;
            }
            catch (const eprosima::fastcdr::exception::Exception&)
            {
                return 0;
            }
        };
    }

    void* createData() override
    {
        return new Sample();
    }

    void deleteData(void* data) override
    {
        delete static_cast<Sample*>(data);
    }

    // Keyless: nothing is written, no handle is made.
    bool getKey(void* data, InstanceHandle_t* ihandle, bool force_md5 = false) override
    {
        static_cast<void>(data);
        static_cast<void>(ihandle);
        static_cast<void>(force_md5);
        return false;
    }

    bool is_plain() const override
    {
        return false;
    }

    virtual bool is_plain(DataRepresentationId_t data_representation) const
    {
        static_cast<void>(data_representation);
        return false;
    }

    bool construct_sample(void* memory) const override
    {
        static_cast<void>(memory);
        return false;
    }

protected:
    TopicTypeSupport(const char* type_name, uint32_t max_serialized_size)
        : m_keyBuffer(new unsigned char[16])
    {
        setName(type_name);
        m_typeSize = ((max_serialized_size + 3u) & ~3u) + 4u;
        m_isGetKeyDefined = false;
        std::memset(m_keyBuffer, 0, 16);
    }

private:
    // XCDR1 only for XCDR_DATA_REPRESENTATION; every other value means XCDR2.
    static eprosima::fastcdr::CdrVersion version_of(DataRepresentationId_t data_representation)
    {
        return data_representation == eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION
                   ? eprosima::fastcdr::CdrVersion::XCDRv1
                   : eprosima::fastcdr::CdrVersion::XCDRv2;
    }

    // One line a second at most: a peer flooding bad samples must not flood the log.
    void refused(const char* why)
    {
        const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        const uint32_t count = refused_since_report_.fetch_add(1, std::memory_order_relaxed) + 1;
        int64_t last = last_report_ms_.load(std::memory_order_relaxed);
        if (now - last < 1000 || !last_report_ms_.compare_exchange_strong(last, now, std::memory_order_relaxed))
        {
            return;
        }
        refused_since_report_.fetch_sub(count, std::memory_order_relaxed);
        std::cerr << "movtopic: refused " << count << " sample(s) of " << getName() << ": " << why << std::endl;
    }

    MD5 m_md5;
    unsigned char* m_keyBuffer;
    std::atomic<int64_t> last_report_ms_{std::numeric_limits<int64_t>::min() / 2};
    std::atomic<uint32_t> refused_since_report_{0};
};

// A reused take buffer keeps the capacity of the largest sample it ever held;
// after one beyond the type's nominal bound (or a refused one that left part of
// itself behind) it starts afresh, so one oversized sample costs nothing later.
template<class PubSubType, class Sample>
void release_oversized(std::unique_ptr<Sample>& take_buffer)
{
    eprosima::fastcdr::CdrSizeCalculator calculator(eprosima::fastcdr::CdrVersion::XCDRv2);
    size_t alignment = 0;
    if (eprosima::fastcdr::calculate_serialized_size(calculator, *take_buffer, alignment) >
        PubSubType::max_serialized_size)
    {
        take_buffer.reset(new Sample());
    }
}

}  // namespace movtopic

#endif  // MOVTOPIC_TOPIC_TYPE_SUPPORT_H
