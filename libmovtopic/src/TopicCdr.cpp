/*
 * Reads and writes CDR payloads with a four-byte encapsulation header, delimited objects, counted
 * sequences and strings. Writing starts with the encapsulation, then brackets each type between a
 * begin and an end call that share one state object. Reading starts with the header too, which
 * replaces the version, encoding and byte order chosen at construction. Both directions pad to
 * four bytes from align_origin_, so it must be set by the encapsulation step before any member is
 * handled.
 */
#include "TopicCdr.h"

namespace eprosima {
namespace fastcdr {

namespace {

constexpr uint8_t kLittleEndianBit = 0x01;

// Reverses the four bytes, so 0x11223344 becomes 0x44332211.
uint32_t byte_swapped(uint32_t v)
{
    return ((v & 0x000000FFu) << 24) | ((v & 0x0000FF00u) << 8) | ((v & 0x00FF0000u) >> 8) |
           ((v & 0xFF000000u) >> 24);
}

}  // namespace

XCdr::XCdr(FastBuffer& buffer, Cdr::Endianness endianness, CdrVersion version)
    : buffer_(buffer)
    , cdr_(buffer, endianness, Cdr::CORBA_CDR)
    , version_(version)
    , encoding_(version == CdrVersion::XCDRv2 ? EncodingAlgorithmFlag::DELIMIT_CDR2 : EncodingAlgorithmFlag::PLAIN_CDR)
{
}

bool XCdr::set_encoding_flag(EncodingAlgorithmFlag flag)
{
    // Compares two yes/no answers: XCDRv2 accepts DELIMIT_CDR2 alone, and the other version
    // accepts anything but that. On a mismatch encoding_ keeps its old value.
    const bool fits = (version_ == CdrVersion::XCDRv2) == (flag == EncodingAlgorithmFlag::DELIMIT_CDR2);
    if (fits)
    {
        encoding_ = flag;
    }
    return fits;
}

XCdr& XCdr::serialize_encapsulation()
{
    uint8_t kind = static_cast<uint8_t>(encoding_);
    if (cdr_.endianness() == Cdr::LITTLE_ENDIANNESS)
    {
        kind |= kLittleEndianBit;
    }
    const uint8_t header[4] = {0x00, kind, 0x00, 0x00};
    cdr_.serializeArray(header, 4);
    cdr_.resetAlignment();
    // Alignment counts from the first byte after the header, so the header itself must already be
    // written here.
    align_origin_ = offset();
    return *this;
}

XCdr& XCdr::read_encapsulation()
{
    uint8_t header[4] = {0, 0, 0, 0};
    cdr_.deserializeArray(header, 4);
    if (header[0] != 0x00)
    {
        throw exception::BadParamException("unknown encapsulation identifier");
    }
    // The low bit carries byte order and the rest the format: 0x09 masks to 0x08, delimited, and
    // its set bit selects little endian.
    switch (header[1] & ~kLittleEndianBit)
    {
        case 0x00:  // CDR_BE / CDR_LE
            version_ = CdrVersion::XCDRv1;
            encoding_ = EncodingAlgorithmFlag::PLAIN_CDR;
            break;
        case 0x08:  // D_CDR2_BE / D_CDR2_LE
            version_ = CdrVersion::XCDRv2;
            encoding_ = EncodingAlgorithmFlag::DELIMIT_CDR2;
            break;
        default:  // parameter lists and plain CDR2 do not fit appendable types
            throw exception::BadParamException("unsupported encapsulation kind");
    }
    cdr_.changeEndianness((header[1] & kLittleEndianBit) ? Cdr::LITTLE_ENDIANNESS : Cdr::BIG_ENDIANNESS);
    cdr_.resetAlignment();
    align_origin_ = offset();
    return *this;
}

XCdr& XCdr::begin_serialize_type(state& current_state, EncodingAlgorithmFlag type_encoding)
{
    // The enclosing type's encoding is saved in the caller's state, so nested types each need
    // their own state and must end in reverse order.
    current_state.previous_encoding_ = encoding_;
    encoding_ = type_encoding;
    if (type_encoding == EncodingAlgorithmFlag::DELIMIT_CDR2)
    {
        current_state.offset_ = begin_dheader();
    }
    return *this;
}

XCdr& XCdr::end_serialize_type(state& current_state)
{
    // Tests the encoding of the type being closed, so the restore below has to come after it.
    if (encoding_ == EncodingAlgorithmFlag::DELIMIT_CDR2)
    {
        end_dheader(current_state.offset_);
    }
    encoding_ = current_state.previous_encoding_;
    return *this;
}

void XCdr::pad4()
{
    static const uint8_t zeros[3] = {0, 0, 0};
    // The outer mask turns a full step of 4 into 0: at distance 5 the pad is 3, at distance 8 it
    // is 0.
    const size_t pad = (4 - ((offset() - align_origin_) & 3)) & 3;
    if (pad != 0)
    {
        cdr_.serializeArray(zeros, pad);
    }
}

void XCdr::skip_pad4()
{
    const size_t pad = (4 - ((offset() - align_origin_) & 3)) & 3;
    if (pad != 0 && !cdr_.jump(pad))
    {
        throw exception::NotEnoughMemoryException("payload ends in padding");
    }
}

uint32_t XCdr::read_u32()
{
    skip_pad4();
    uint32_t value = 0;
    cdr_.deserialize(value);
    return value;
}

size_t XCdr::begin_dheader()
{
    // Padding goes first so that the returned offset names the placeholder itself, which
    // end_dheader later overwrites.
    pad4();
    const size_t at = offset();
    cdr_.serialize(static_cast<uint32_t>(0));
    return at;
}

void XCdr::end_dheader(size_t dheader_offset)
{
    // The length leaves out the DHEADER's own four bytes: a header at 8 with writing finished at
    // 24 gives 12.
    const size_t length = offset() - dheader_offset - 4;
    if (length > std::numeric_limits<uint32_t>::max())
    {
        throw exception::BadParamException("delimited object too long for CDR");
    }
    uint32_t value = static_cast<uint32_t>(length);
    // The memcpy below bypasses the stream's byte-order handling, so the swap is done by hand.
    if (cdr_.endianness() != Cdr::DEFAULT_ENDIAN)
    {
        value = byte_swapped(value);
    }
    std::memcpy(cdr_.getBufferPointer() + dheader_offset, &value, sizeof(value));
}

size_t XCdr::read_dheader()
{
    const uint32_t length = read_u32();
    if (length > remaining())
    {
        throw exception::NotEnoughMemoryException("DHEADER runs past the payload");
    }
    // Returns the offset where the object ends, not its length; finish_delimited expects exactly
    // this value.
    return offset() + length;
}

void XCdr::finish_delimited(size_t end)
{
    const size_t at = offset();
    if (at > end)
    {
        throw exception::BadParamException("member runs past its DHEADER");
    }
    // Leftover bytes are members the reader did not consume; skipping them puts the next read just
    // after the object.
    if (at < end && !cdr_.jump(end - at))
    {
        throw exception::NotEnoughMemoryException("DHEADER runs past the payload");
    }
}

// min_element_size is a divisor and must not be zero. With 40 bytes left and a minimum of 4, a
// count of 10 passes and 11 throws.
uint32_t XCdr::read_count(size_t min_element_size)
{
    const uint32_t count = read_u32();
    // A count the remaining bytes cannot hold is not honest; refusing it here
    // keeps a peer's count from sizing anything.
    if (count > remaining() / min_element_size)
    {
        throw exception::NotEnoughMemoryException("sequence count runs past the payload");
    }
    return count;
}

void XCdr::serialize_string(const std::string& value)
{
    // The bound is >= because the stored length is size plus one for the terminator and must still
    // fit 32 bits.
    if (value.size() >= std::numeric_limits<uint32_t>::max())
    {
        throw exception::BadParamException("string too long for CDR");
    }
    pad4();
    cdr_.serialize(static_cast<uint32_t>(value.size() + 1));
    if (!value.empty())
    {
        cdr_.serializeArray(value.data(), value.size());
    }
    cdr_.serialize(static_cast<char>(0));
}

void XCdr::deserialize_string(std::string& value)
{
    const uint32_t length = read_u32();
    if (length > remaining())
    {
        throw exception::NotEnoughMemoryException("string length runs past the payload");
    }
    const char* chars = cdr_.getCurrentPosition();
    size_t kept = length;
    // Drops one trailing terminator if present: length 4 holding "abc" and a zero keeps 3
    // characters. Length 0 and an unterminated string are accepted as well.
    if (kept != 0 && chars[kept - 1] == '\0')
    {
        --kept;
    }
    value.assign(chars, kept);
    if (length != 0 && !cdr_.jump(length))
    {
        throw exception::NotEnoughMemoryException("string length runs past the payload");
    }
}

}  // namespace fastcdr
}  // namespace eprosima
