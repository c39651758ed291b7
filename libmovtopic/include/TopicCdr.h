// XCDR1 / XCDR2 encoding of the topic types on top of Fast CDR 1.0.
//
// Fast CDR 1.0 has no XCDR2 (no DHEADERs, no delimited encapsulation, no size
// calculator, no member callbacks). This layer supplies them under the names
// Fast CDR 2 uses (CdrVersion, EncodingAlgorithmFlag, MemberId,
// CdrSizeCalculator, begin_serialize_type, deserialize_type, ...), so that the
// generated CDR functions move to Fast CDR 2 by renaming XCdr to Cdr.
//
// Only the types of our schema are handled: 4-byte and 1-byte primitives,
// 32-bit enums, unbounded strings, fixed arrays and unbounded sequences of
// primitives or structs, nested appendable structs. No member is 8 bytes wide,
// so XCDR1 and XCDR2 align alike and differ only in the DHEADERs.
#ifndef MOVTOPIC_TOPIC_CDR_H
#define MOVTOPIC_TOPIC_CDR_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fastcdr/Cdr.h>
#include <fastcdr/FastBuffer.h>
#include <fastcdr/exceptions/BadParamException.h>
#include <fastcdr/exceptions/NotEnoughMemoryException.h>

namespace eprosima {
namespace fastcdr {

enum class CdrVersion
{
    XCDRv1,
    XCDRv2
};

enum class EncodingAlgorithmFlag : uint8_t
{
    PLAIN_CDR = 0x0,
    DELIMIT_CDR2 = 0x8
};

struct MemberId
{
    explicit MemberId(uint32_t id_value)
        : id(id_value)
    {
    }

    bool operator==(const MemberId& other) const
    {
        return id == other.id;
    }

    uint32_t id;
};

class XCdr;
class CdrSizeCalculator;

// Specialised once per struct by the generated sources.
template<class T>
void serialize(XCdr& scdr, const T& data);
template<class T>
void deserialize(XCdr& dcdr, T& data);
template<class T>
size_t calculate_serialized_size(CdrSizeCalculator& calculator, const T& data, size_t& current_alignment);
template<class T>
void serialize_key(XCdr& scdr, const T& data);
template<class T>
size_t min_serialized_size(CdrVersion version);

namespace detail {

template<class T>
struct is_std_array : std::false_type
{
};
template<class T, size_t N>
struct is_std_array<std::array<T, N>> : std::true_type
{
};

template<class T>
struct is_std_vector : std::false_type
{
};
template<class T, class A>
struct is_std_vector<std::vector<T, A>> : std::true_type
{
};

template<class T>
constexpr bool is_word = std::is_same<T, int32_t>::value || std::is_same<T, uint32_t>::value ||
                         std::is_same<T, float>::value;

template<class T>
constexpr bool is_byte = std::is_same<T, bool>::value || std::is_same<T, uint8_t>::value;

// A struct of the schema: anything that is not a primitive, enum, string or container.
template<class T>
constexpr bool is_struct = std::is_class<T>::value && !std::is_same<T, std::string>::value &&
                           !is_std_array<T>::value && !is_std_vector<T>::value;

}  // namespace detail

// Encoder and decoder over a FastBuffer, one object per payload.
class XCdr
{
public:
    // Where a delimited type began and which encoding was active before it.
    class state
    {
        friend class XCdr;

    public:
        explicit state(const XCdr& cdr)
            : offset_(cdr.offset())
            , previous_encoding_(cdr.encoding_)
        {
        }

    private:
        size_t offset_;
        EncodingAlgorithmFlag previous_encoding_;
    };

    explicit XCdr(FastBuffer& buffer, Cdr::Endianness endianness = Cdr::DEFAULT_ENDIAN,
                  CdrVersion version = CdrVersion::XCDRv2);

    CdrVersion get_cdr_version() const
    {
        return version_;
    }

    EncodingAlgorithmFlag get_encoding_flag() const
    {
        return encoding_;
    }

    // False (and no change) for a flag the version cannot carry.
    bool set_encoding_flag(EncodingAlgorithmFlag flag);

    Cdr::Endianness endianness() const
    {
        return cdr_.endianness();
    }

    // Bytes written or read so far, encapsulation header included.
    size_t get_serialized_data_length() const
    {
        return cdr_.getSerializedDataLength();
    }

    // Four octets: 0, representation (encoding kind | little-endian bit), 0, 0.
    XCdr& serialize_encapsulation();

    // Accepts CDR_BE/LE and D_CDR2_BE/LE; sets version, encoding and byte order.
    XCdr& read_encapsulation();

    XCdr& begin_serialize_type(state& current_state, EncodingAlgorithmFlag type_encoding);
    XCdr& end_serialize_type(state& current_state);

    // Calls functor(*this, MemberId(i)) for i = 0, 1, ... until it answers false
    // or, in XCDR2, the DHEADER's bytes are consumed. Bytes of members we do not
    // know (a newer peer's appended members) are skipped.
    template<class Functor>
    XCdr& deserialize_type(EncodingAlgorithmFlag type_encoding, Functor&& functor)
    {
        const EncodingAlgorithmFlag previous = encoding_;
        encoding_ = type_encoding;
        if (type_encoding == EncodingAlgorithmFlag::DELIMIT_CDR2)
        {
            const size_t end = read_dheader();
            uint32_t id = 0;
            while (offset() < end && functor(*this, MemberId(id)))
            {
                ++id;
            }
            finish_delimited(end);
        }
        else
        {
            for (uint32_t id = 0; functor(*this, MemberId(id)); ++id)
            {
            }
        }
        encoding_ = previous;
        return *this;
    }

    // Member ids are not written in either encoding used here.
    XCdr& operator<<(const MemberId&)
    {
        return *this;
    }

    template<class T>
    XCdr& operator<<(const T& value)
    {
        return serialize(value);
    }

    template<class T>
    XCdr& operator>>(T& value)
    {
        return deserialize(value);
    }

    template<class T>
    XCdr& serialize(const T& value)
    {
        if constexpr (detail::is_byte<T>)
        {
            cdr_.serialize(value);
        }
        else if constexpr (std::is_enum<T>::value)
        {
            pad4();
            cdr_.serialize(static_cast<uint32_t>(value));
        }
        else if constexpr (detail::is_word<T>)
        {
            pad4();
            cdr_.serialize(value);
        }
        else if constexpr (std::is_same<T, std::string>::value)
        {
            serialize_string(value);
        }
        else if constexpr (detail::is_std_array<T>::value)
        {
            serialize_array(value);
        }
        else if constexpr (detail::is_std_vector<T>::value)
        {
            serialize_sequence(value);
        }
        else
        {
            static_assert(detail::is_struct<T>, "type outside the topic schema");
            eprosima::fastcdr::serialize(*this, value);
        }
        return *this;
    }

    template<class T>
    XCdr& deserialize(T& value)
    {
        if constexpr (detail::is_byte<T>)
        {
            cdr_.deserialize(value);
        }
        else if constexpr (detail::is_word<T>)
        {
            skip_pad4();
            cdr_.deserialize(value);
        }
        else if constexpr (std::is_enum<T>::value)
        {
            // Stored as received: no range check.
            value = static_cast<T>(read_u32());
        }
        else if constexpr (std::is_same<T, std::string>::value)
        {
            deserialize_string(value);
        }
        else if constexpr (detail::is_std_array<T>::value)
        {
            deserialize_array(value);
        }
        else if constexpr (detail::is_std_vector<T>::value)
        {
            deserialize_sequence(value);
        }
        else
        {
            static_assert(detail::is_struct<T>, "type outside the topic schema");
            eprosima::fastcdr::deserialize(*this, value);
        }
        return *this;
    }

private:
    size_t offset() const
    {
        return cdr_.getSerializedDataLength();
    }

    size_t remaining() const
    {
        return buffer_.getBufferSize() - offset();
    }

    bool delimited() const
    {
        return version_ == CdrVersion::XCDRv2;
    }

    // Padding is written as zeros: Fast CDR 1.0 only skips it, which would put
    // stale buffer contents on the wire.
    void pad4();
    // Fast CDR 1.0 skips alignment when the previous value was at least as
    // wide, which is wrong after a jump or a string; so padding is always
    // worked out here, from the body start, before Fast CDR reads.
    void skip_pad4();
    uint32_t read_u32();

    size_t begin_dheader();
    void end_dheader(size_t dheader_offset);
    // Reads a DHEADER that must fit in what remains; returns the end offset.
    size_t read_dheader();
    void finish_delimited(size_t end);
    // A count that the remaining bytes can hold at min_element_size each.
    uint32_t read_count(size_t min_element_size);

    void serialize_string(const std::string& value);
    void deserialize_string(std::string& value);

    template<class T, size_t N>
    void serialize_array(const std::array<T, N>& value)
    {
        if constexpr (detail::is_struct<T>)
        {
            const size_t dheader = delimited() ? begin_dheader() : 0;
            for (const T& element : value)
            {
                serialize(element);
            }
            if (delimited())
            {
                end_dheader(dheader);
            }
        }
        else
        {
            static_assert(detail::is_word<T> || std::is_same<T, uint8_t>::value, "array element outside the schema");
            if constexpr (detail::is_word<T>)
            {
                pad4();
            }
            cdr_.serializeArray(value.data(), N);
        }
    }

    template<class T, size_t N>
    void deserialize_array(std::array<T, N>& value)
    {
        if constexpr (detail::is_struct<T>)
        {
            const size_t end = delimited() ? read_dheader() : 0;
            for (T& element : value)
            {
                deserialize(element);
            }
            if (delimited())
            {
                finish_delimited(end);
            }
        }
        else
        {
            static_assert(detail::is_word<T> || std::is_same<T, uint8_t>::value, "array element outside the schema");
            if constexpr (detail::is_word<T>)
            {
                skip_pad4();
            }
            cdr_.deserializeArray(value.data(), N);
        }
    }

    template<class T, class A>
    void serialize_sequence(const std::vector<T, A>& value)
    {
        if (value.size() > std::numeric_limits<uint32_t>::max())
        {
            throw exception::BadParamException("sequence too long for CDR");
        }
        if constexpr (detail::is_struct<T>)
        {
            const size_t dheader = delimited() ? begin_dheader() : 0;
            pad4();
            cdr_.serialize(static_cast<uint32_t>(value.size()));
            for (const T& element : value)
            {
                serialize(element);
            }
            if (delimited())
            {
                end_dheader(dheader);
            }
        }
        else
        {
            static_assert(std::is_same<T, uint8_t>::value, "sequence element outside the schema");
            pad4();
            cdr_.serialize(static_cast<uint32_t>(value.size()));
            if (!value.empty())
            {
                cdr_.serializeArray(value.data(), value.size());
            }
        }
    }

    template<class T, class A>
    void deserialize_sequence(std::vector<T, A>& value)
    {
        if constexpr (detail::is_struct<T>)
        {
            const size_t end = delimited() ? read_dheader() : 0;
            const uint32_t count = read_count(min_serialized_size<T>(version_));
            // Grown as elements arrive, so memory follows the bytes really read.
            value.clear();
            for (uint32_t i = 0; i < count; ++i)
            {
                value.emplace_back();
                deserialize(value.back());
            }
            if (delimited())
            {
                finish_delimited(end);
            }
        }
        else
        {
            static_assert(std::is_same<T, uint8_t>::value, "sequence element outside the schema");
            const uint32_t count = read_count(1);
            value.resize(count);
            if (count != 0)
            {
                cdr_.deserializeArray(value.data(), count);
            }
        }
    }

    FastBuffer& buffer_;
    Cdr cdr_;
    CdrVersion version_;
    EncodingAlgorithmFlag encoding_;
    size_t align_origin_ = 0;
};

// Serialized size by arithmetic alone; positions count from the first body byte.
class CdrSizeCalculator
{
public:
    explicit CdrSizeCalculator(CdrVersion version)
        : version_(version)
        , encoding_(version == CdrVersion::XCDRv2 ? EncodingAlgorithmFlag::DELIMIT_CDR2
                                                  : EncodingAlgorithmFlag::PLAIN_CDR)
    {
    }

    // A calculator of the fewest bytes any encoding of a value can take: no
    // padding, strings without their terminator. Applied to a default value
    // (empty strings and sequences) it gives the minimum wire size of a type.
    static CdrSizeCalculator lower_bound(CdrVersion version)
    {
        CdrSizeCalculator calculator(version);
        calculator.lower_bound_ = true;
        return calculator;
    }

    CdrVersion get_cdr_version() const
    {
        return version_;
    }

    EncodingAlgorithmFlag get_encoding() const
    {
        return encoding_;
    }

    size_t begin_calculate_type_serialized_size(EncodingAlgorithmFlag new_encoding, size_t& current_alignment)
    {
        encoding_ = new_encoding;
        return new_encoding == EncodingAlgorithmFlag::DELIMIT_CDR2 ? word(current_alignment) : 0;
    }

    size_t end_calculate_type_serialized_size(EncodingAlgorithmFlag new_encoding, size_t& current_alignment)
    {
        static_cast<void>(current_alignment);
        encoding_ = new_encoding;
        return 0;
    }

    template<class T>
    size_t calculate_member_serialized_size(const MemberId&, const T& data, size_t& current_alignment)
    {
        return calculate_serialized_size(data, current_alignment);
    }

    template<class T>
    size_t calculate_serialized_size(const T& data, size_t& current_alignment)
    {
        if constexpr (detail::is_byte<T>)
        {
            ++current_alignment;
            return 1;
        }
        else if constexpr (detail::is_word<T> || std::is_enum<T>::value)
        {
            return word(current_alignment);
        }
        else if constexpr (std::is_same<T, std::string>::value)
        {
            const size_t start = current_alignment;
            word(current_alignment);
            current_alignment += lower_bound_ ? data.size() : data.size() + 1;
            return current_alignment - start;
        }
        else if constexpr (detail::is_std_array<T>::value)
        {
            return calculate_array(data, current_alignment);
        }
        else if constexpr (detail::is_std_vector<T>::value)
        {
            return calculate_sequence(data, current_alignment);
        }
        else
        {
            static_assert(detail::is_struct<T>, "type outside the topic schema");
            return eprosima::fastcdr::calculate_serialized_size(*this, data, current_alignment);
        }
    }

private:
    // Pad to 4 and count one 4-byte value; returns both.
    size_t word(size_t& current_alignment) const
    {
        const size_t pad = lower_bound_ ? 0 : (4 - (current_alignment & 3)) & 3;
        current_alignment += pad + 4;
        return pad + 4;
    }

    template<class T, size_t N>
    size_t calculate_array(const std::array<T, N>& data, size_t& current_alignment)
    {
        const size_t start = current_alignment;
        if constexpr (detail::is_struct<T>)
        {
            if (version_ == CdrVersion::XCDRv2)
            {
                word(current_alignment);
            }
            for (const T& element : data)
            {
                calculate_serialized_size(element, current_alignment);
            }
        }
        else if constexpr (detail::is_word<T>)
        {
            current_alignment += lower_bound_ ? 0 : (4 - (current_alignment & 3)) & 3;
            current_alignment += 4 * N;
        }
        else
        {
            current_alignment += N;
        }
        return current_alignment - start;
    }

    template<class T, class A>
    size_t calculate_sequence(const std::vector<T, A>& data, size_t& current_alignment)
    {
        const size_t start = current_alignment;
        if constexpr (detail::is_struct<T>)
        {
            if (version_ == CdrVersion::XCDRv2)
            {
                word(current_alignment);
            }
            word(current_alignment);
            for (const T& element : data)
            {
                calculate_serialized_size(element, current_alignment);
            }
        }
        else
        {
            static_assert(std::is_same<T, uint8_t>::value, "sequence element outside the schema");
            word(current_alignment);
            current_alignment += data.size();
        }
        return current_alignment - start;
    }

    CdrVersion version_;
    EncodingAlgorithmFlag encoding_;
    bool lower_bound_ = false;
};

// Fewest bytes one element of type T takes on the wire. An XCDR2 struct can be
// its DHEADER alone (an empty body leaves every member at its default); an
// XCDR1 struct is at least its members' minimum sizes added up.
template<class T>
size_t min_serialized_size(CdrVersion version)
{
    static_assert(detail::is_struct<T>, "only struct elements need a minimum");
    if (version == CdrVersion::XCDRv2)
    {
        return 4;
    }
    static const size_t xcdr1 = []
    {
        CdrSizeCalculator calculator = CdrSizeCalculator::lower_bound(CdrVersion::XCDRv1);
        size_t alignment = 0;
        return std::max<size_t>(1, calculate_serialized_size(calculator, T(), alignment));
    }();
    return xcdr1;
}

}  // namespace fastcdr
}  // namespace eprosima

#endif  // MOVTOPIC_TOPIC_CDR_H
