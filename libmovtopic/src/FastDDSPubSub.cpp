// The publish/subscribe facade: participants, topics, writers, readers and
// their listeners.
#include "TopicModules.h"

#include "FastDDSPubSub.h"

#include <cstring>
#include <iostream>

#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/domain/qos/DomainParticipantQos.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/publisher/qos/DataWriterQos.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/subscriber/qos/DataReaderQos.hpp>
#include <fastdds/dds/topic/Topic.hpp>
#include <fastdds/rtps/common/Locator.h>
#include <fastrtps/utils/IPLocator.h>

#include "TopicConvert.h"

using namespace eprosima::fastdds::dds;
using eprosima::fastrtps::rtps::IPLocator;
using eprosima::fastrtps::rtps::Locator_t;

namespace {

const char kBanner[] = "libmovtopic version: 1.2.13 (2025-04-02, 11:00)";

}  // namespace

// C linkage, from the declaration in the header.
const char* MOVTOPIC_LIB_INFO = kBanner;

namespace {

thread_local uint64_t t_sample_writer = 0;

// FNV-1a over the handle's bytes: the writer's GUID.
uint64_t writer_key(const InstanceHandle_t& h)
{
    uint64_t k = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof(h.value); i++)
    {
        k = (k ^ h.value[i]) * 1099511628211ull;
    }
    return k;
}

// Marks the sample's writer for the length of one callback; a nested local
// delivery restores the outer one.
struct SampleWriter
{
    explicit SampleWriter(uint64_t key) : outer(t_sample_writer) { t_sample_writer = key; }
    ~SampleWriter() { t_sample_writer = outer; }
    uint64_t outer;
};

}  // namespace

uint64_t movtopic_sample_writer()
{
    return t_sample_writer;
}

// A test build can make any creation fail, to reach every init status and
// result code; the library itself never fails on purpose.
#ifdef MOVTOPIC_FAULT_INJECTION
bool movtopic_inject_fault(const char* what, const char* name);
#define MOVTOPIC_FAULT(what, name) movtopic_inject_fault(what, name)
#else
#define MOVTOPIC_FAULT(what, name) false
#endif

namespace {

constexpr bool kMove_pub = false;
constexpr bool kMove_move = true;

template<class Qos>
void apply_qos(const QVFastddsPubSub::example_configuration& c, Qos& qos)
{
    qos.history().kind = c.history == 0 ? KEEP_LAST_HISTORY_QOS : KEEP_ALL_HISTORY_QOS;
    qos.durability().kind = c.durability == 0 ? TRANSIENT_LOCAL_DURABILITY_QOS : VOLATILE_DURABILITY_QOS;
    qos.reliability().kind = c.reliability == 1 ? RELIABLE_RELIABILITY_QOS : BEST_EFFORT_RELIABILITY_QOS;
    qos.history().depth = c.depth;
    qos.resource_limits().max_samples = c.max_samples;
}

template<class Sample, class Record>
uint8_t publish_record(uint8_t status, Topic* topic, DataWriter* writer, const std::atomic<bool>& first_connected,
                       const Record& record)
{
    if (status != 0)
    {
        return status == 1 ? 255 : 254;
    }
    if (topic == nullptr)
    {
        return 2;
    }
    if (writer == nullptr)
    {
        return 3;
    }
    Sample sample;
    movtopic::to_sample(record, sample);
    writer->write(&sample);
    return first_connected.load(std::memory_order_relaxed) ? 0 : 1;
}

template<class Listener, class Record>
uint8_t subscribe_topic(uint8_t status, Subscriber* subscriber, Topic* topic, DataReader*& reader, Listener& listener,
                        const std::function<void(Record)>& callback,
                        const QVFastddsPubSub::example_configuration& config, bool needs_subscriber_test)
{
    switch (status)
    {
        case 0:
            break;
        case 1:
            return 255;
        case 2:
            return 254;
        default:
            return 253;
    }
    if (topic == nullptr)
    {
        return 2;
    }
    if (needs_subscriber_test && subscriber == nullptr)
    {
        return 4;
    }
    DataReaderQos qos = DATAREADER_QOS_DEFAULT;
    apply_qos(config, qos);
    listener.SetCallBack(callback);
    if (reader != nullptr)
    {
        // One reader per listener: a repeated call only replaces the callback.
        return 0;
    }
    reader = MOVTOPIC_FAULT("reader", topic->get_name().c_str())
                 ? nullptr
                 : subscriber->create_datareader(topic, qos, &listener, StatusMask::all());
    return reader != nullptr ? 0 : 3;
}

void report_match(std::atomic<int32_t>& matched, std::atomic<bool>& first_connected,
                  const PublicationMatchedStatus& info)
{
    if (info.current_count_change == 1)
    {
        matched.store(info.current_count, std::memory_order_relaxed);
        first_connected.store(true, std::memory_order_relaxed);
    }
    else if (info.current_count_change == -1)
    {
        matched.store(info.current_count, std::memory_order_relaxed);
        if (info.current_count <= 0)
        {
            first_connected.store(false, std::memory_order_relaxed);
        }
    }
    else
    {
        std::cout << info.current_count_change
                  << " is not a valid value for PublicationMatchedStatus current count change" << std::endl;
    }
}

// Writer creation order of "Participant_pub"; "Participant_move" follows the topic table.
const char* const kPubWriterOrder[] = {
    "coordwork",    "coordtool",     "coordworkautocali", "coordtoolautocali", "coordworklist",
    "coordtoollist", "setautotool",  "paramsetvalue",     "paramgetvalue",     "paramsetarray",
    "jointhardlimit", "jointsoftlimit", "jointconfig",    "armdh",             "armsetdh",
    "armsetzerooffset", "arminfo",   "setarminitpose",    "armstatus",         "requestconfig",
    "askconfig",    "modbus",        "syscustomrobotic",  "sysgetcontrlstate", "syscontrlstate",
    "sysoperatearm", "sysjointodom", "syssoftwareversion",
};

// Teardown order, module by module.
const char* const kDeleteOrder[] = {
    "armdh", "armsetdh", "armsetzerooffset", "arminfo", "setarminitpose", "armstatus", "requestconfig", "askconfig",
    "modbus", "sysgetcontrlstate", "syscontrlstate", "sysoperatearm", "sysjointodom", "syssoftwareversion",
    "syscustomrobotic", "moveteach", "movej", "movepose", "movel", "moves", "movejp", "movec", "moveconfig",
    "moveteachnormal", "moveteachstep", "movereach", "movetrajecttoryconnect", "movesetstartmutidragteach",
    "forcepositioncontrol", "movecanfd", "jointhardlimit", "jointsoftlimit", "jointconfig", "paramsetvalue",
    "paramgetvalue", "paramsetarray", "coordwork", "coordtool", "coordworkautocali", "coordtoolautocali",
    "coordworklist", "coordtoollist", "setautotool",
};

}  // namespace

struct QVFastddsPubSub::Slot
{
    const char* stem;
    const char* topic_name;
    bool move;
    Topic** topic;
    DataWriter** writer;
    DataReader** reader;
    TypeSupport* type;
    DataWriterListener* writer_listener;
};

// ---------------------------------------------------------------- listeners

#define MOVTOPIC_DEFINE_LISTENERS(stem, method, Listener, WriterListener, Module, Type, Record, part)   \
    Listener::Listener() : take_buffer_(new Module::Type())                                           \
    {                                                                                                 \
    }                                                                                                 \
                                                                                                      \
    Listener::~Listener() = default;                                                                  \
                                                                                                      \
    void Listener::SetCallBack(const std::function<void(Module::Record)>& callback)                   \
    {                                                                                                 \
        std::lock_guard<std::recursive_mutex> lock(callback_mutex_);                                            \
        callback_ = callback;                                                                         \
    }                                                                                                 \
                                                                                                      \
    void Listener::on_data_available(DataReader* reader)                                              \
    {                                                                                                 \
        SampleInfo info;                                                                              \
        const bool taken = reader->take_next_sample(take_buffer_.get(), &info) == ReturnCode_t::RETCODE_OK && \
                           info.valid_data;                                                           \
        Module::Record record{};                                                                      \
        if (taken)                                                                                    \
        {                                                                                             \
            movtopic::to_record(*take_buffer_, record);                                               \
        }                                                                                             \
        movtopic::release_oversized<Module::Type##PubSubType>(take_buffer_);                          \
        if (!taken)                                                                                   \
        {                                                                                             \
            return;                                                                                   \
        }                                                                                             \
        /* Held across the call, so that SetCallBack waits for a running one. */                      \
        std::lock_guard<std::recursive_mutex> lock(callback_mutex_);                                            \
        if (callback_)                                                                                \
        {                                                                                             \
            SampleWriter writer(writer_key(info.publication_handle));                                 \
            callback_(record);                                                                        \
        }                                                                                             \
    }                                                                                                 \
                                                                                                      \
    void Listener::SetUnmatchedCallBack(const std::function<void(uint64_t)>& callback)                \
    {                                                                                                 \
        std::lock_guard<std::recursive_mutex> lock(callback_mutex_);                                  \
        unmatched_ = callback;                                                                        \
    }                                                                                                 \
                                                                                                      \
    void Listener::on_subscription_matched(DataReader* reader, const SubscriptionMatchedStatus& info) \
    {                                                                                                 \
        static_cast<void>(reader);                                                                    \
        if (info.current_count_change >= 0)                                                           \
        {                                                                                             \
            return;                                                                                   \
        }                                                                                             \
        std::lock_guard<std::recursive_mutex> lock(callback_mutex_);                                  \
        if (unmatched_)                                                                               \
        {                                                                                             \
            unmatched_(writer_key(info.last_publication_handle));                                     \
        }                                                                                             \
    }                                                                                                 \
                                                                                                      \
    QVFastddsPubSub::WriterListener::WriterListener() : matched(0), first_connected(false)            \
    {                                                                                                 \
    }                                                                                                 \
                                                                                                      \
    QVFastddsPubSub::WriterListener::~WriterListener() = default;                                     \
                                                                                                      \
    void QVFastddsPubSub::WriterListener::on_publication_matched(DataWriter* writer,                  \
                                                                 const PublicationMatchedStatus& info) \
    {                                                                                                 \
        static_cast<void>(writer);                                                                    \
        report_match(matched, first_connected, info);                                                 \
    }
MOVTOPIC_FOR_EACH_TOPIC(MOVTOPIC_DEFINE_LISTENERS)
#undef MOVTOPIC_DEFINE_LISTENERS

// ---------------------------------------------------------------- life cycle

QVFastddsPubSub::example_configuration::example_configuration()
    : reliability(0), durability(1), history(0), max_samples(200), depth(200)
{
}

#define MOVTOPIC_INIT_SLOT(stem, method, Listener, WriterListener, Module, Type, Record, part) \
    , stem##_topic(nullptr), stem##_writer(nullptr), stem##_reader(nullptr),                    \
        stem##_type(new Module::Type##PubSubType()), stem##_listener()

QVFastddsPubSub::QVFastddsPubSub()
    : domain_id(0),
      port(22000),
      qos_config(),
      pub_participant(nullptr),
      pub_publisher(nullptr),
      pub_subscriber(nullptr),
      pub_init_status(0),
      move_participant(nullptr),
      move_publisher(nullptr),
      move_subscriber(nullptr),
      move_init_status(0)
      MOVTOPIC_FOR_EACH_TOPIC(MOVTOPIC_INIT_SLOT)
{
}
#undef MOVTOPIC_INIT_SLOT

QVFastddsPubSub::~QVFastddsPubSub()
{
    DeletePubSub();
}

void QVFastddsPubSub::publish_init(unsigned int port_number)
{
    port = static_cast<uint16_t>(port_number & 0xFFFFu);
    pubsubinit();
    moveinit();
}

void QVFastddsPubSub::set_domain_participant_id(unsigned short new_domain_id, unsigned int port_number)
{
    domain_id = new_domain_id;
    port = static_cast<uint16_t>(port_number & 0xFFFFu);
    DeletePubSub();
    pubsubinit();
    moveinit();
}

const char* QVFastddsPubSub::version_info()
{
    return kBanner;
}

std::vector<QVFastddsPubSub::Slot> QVFastddsPubSub::slot_table()
{
#define MOVTOPIC_SLOT_REF(stem, method, Listener, WriterListener, Module, Type, Record, part)              \
    Slot{#stem, #stem "topic", kMove_##part, &stem##_topic, &stem##_writer, &stem##_reader, &stem##_type, \
         &stem##_pub_listener},
    return {MOVTOPIC_FOR_EACH_TOPIC(MOVTOPIC_SLOT_REF)};
#undef MOVTOPIC_SLOT_REF
}

void QVFastddsPubSub::delete_slot(const Slot& slot)
{
    DomainParticipant* participant = slot.move ? move_participant : pub_participant;
    Publisher* publisher = slot.move ? move_publisher : pub_publisher;
    Subscriber* subscriber = slot.move ? move_subscriber : pub_subscriber;
    if (*slot.writer != nullptr)
    {
        if (publisher != nullptr)
        {
            publisher->delete_datawriter(*slot.writer);
        }
        *slot.writer = nullptr;
    }
    if (*slot.reader != nullptr)
    {
        if (subscriber != nullptr)
        {
            subscriber->delete_datareader(*slot.reader);
        }
        *slot.reader = nullptr;
    }
    if (*slot.topic != nullptr)
    {
        if (participant != nullptr)
        {
            participant->delete_topic(*slot.topic);
        }
        *slot.topic = nullptr;
    }
}

void QVFastddsPubSub::DeletePubSub()
{
    std::vector<Slot> slots = slot_table();
    for (const char* stem : kDeleteOrder)
    {
        for (const Slot& slot : slots)
        {
            if (std::strcmp(slot.stem, stem) == 0)
            {
                delete_slot(slot);
            }
        }
    }
    if (pub_publisher != nullptr)
    {
        pub_participant->delete_publisher(pub_publisher);
        pub_publisher = nullptr;
    }
    if (pub_subscriber != nullptr)
    {
        pub_participant->delete_subscriber(pub_subscriber);
        pub_subscriber = nullptr;
    }
    if (move_publisher != nullptr)
    {
        move_participant->delete_publisher(move_publisher);
        move_publisher = nullptr;
    }
    if (move_subscriber != nullptr)
    {
        move_participant->delete_subscriber(move_subscriber);
        move_subscriber = nullptr;
    }
    DomainParticipantFactory* factory = DomainParticipantFactory::get_instance();
    if (move_participant != nullptr)
    {
        factory->delete_participant(move_participant);
        move_participant = nullptr;
    }
    if (pub_participant != nullptr)
    {
        factory->delete_participant(pub_participant);
        pub_participant = nullptr;
    }
}

// ---------------------------------------------------------------- set-up

void QVFastddsPubSub::pubsubinit()
{
    make_participant(false);
}

void QVFastddsPubSub::moveinit()
{
    make_participant(true);
}

void QVFastddsPubSub::make_participant(bool move)
{
    const char* name = move ? "Participant_move" : "Participant_pub";
    DomainParticipant*& participant = move ? move_participant : pub_participant;
    Publisher*& publisher = move ? move_publisher : pub_publisher;
    Subscriber*& subscriber = move ? move_subscriber : pub_subscriber;
    uint8_t& status = move ? move_init_status : pub_init_status;

    DomainParticipantFactory* factory = DomainParticipantFactory::get_instance();
    factory->load_profiles();
    DomainParticipantQos participant_qos;
    factory->get_default_participant_qos(participant_qos);
    participant_qos.name(name);
    Locator_t locator;
    IPLocator::setIPv4(locator, 127, 0, 0, 1);
    locator.port = port;
    participant_qos.wire_protocol().default_multicast_locator_list.push_back(locator);

    participant = MOVTOPIC_FAULT("participant", name)
                      ? nullptr
                      : factory->create_participant(domain_id, participant_qos, nullptr, StatusMask::all());
    if (participant == nullptr)
    {
        status = 1;
        return;
    }

    std::vector<Slot> slots = slot_table();
    for (const Slot& slot : slots)
    {
        if (slot.move == move)
        {
            slot.type->register_type(participant);
        }
    }
    const TopicQos& topic_qos = participant->get_default_topic_qos();
    for (const Slot& slot : slots)
    {
        if (slot.move == move)
        {
            *slot.topic = MOVTOPIC_FAULT("topic", slot.topic_name)
                              ? nullptr
                              : participant->create_topic(slot.topic_name, slot.type->get_type_name(), topic_qos,
                                                          nullptr, StatusMask::all());
        }
    }

    publisher = MOVTOPIC_FAULT("publisher", name)
                    ? nullptr
                    : participant->create_publisher(participant->get_default_publisher_qos(), nullptr,
                                                    StatusMask::all());
    if (publisher == nullptr)
    {
        status = 2;
        return;
    }
    if (!move)
    {
        subscriber = MOVTOPIC_FAULT("subscriber", name)
                         ? nullptr
                         : participant->create_subscriber(participant->get_default_subscriber_qos(), nullptr,
                                                          StatusMask::all());
        if (subscriber == nullptr)
        {
            status = 3;
            return;
        }
    }

    DataWriterQos writer_qos = publisher->get_default_datawriter_qos();
    apply_qos(qos_config, writer_qos);
    auto create_writer = [&](const Slot& slot)
    {
        if (*slot.topic != nullptr)
        {
            *slot.writer = MOVTOPIC_FAULT("writer", slot.topic_name)
                               ? nullptr
                               : publisher->create_datawriter(*slot.topic, writer_qos, slot.writer_listener,
                                                              StatusMask::all());
        }
    };
    if (move)
    {
        for (const Slot& slot : slots)
        {
            if (slot.move)
            {
                create_writer(slot);
            }
        }
        subscriber = MOVTOPIC_FAULT("subscriber", name)
                         ? nullptr
                         : participant->create_subscriber(participant->get_default_subscriber_qos(), nullptr,
                                                          StatusMask::all());
        status = subscriber == nullptr ? 3 : 0;
        return;
    }
    for (const char* stem : kPubWriterOrder)
    {
        for (const Slot& slot : slots)
        {
            if (!slot.move && std::strcmp(slot.stem, stem) == 0)
            {
                create_writer(slot);
            }
        }
    }
    status = 0;
}

// ---------------------------------------------------------------- per topic

#define MOVTOPIC_DEFINE_METHODS(stem, method, Listener, WriterListener, Module, Type, Record, part)                 \
    uint8_t QVFastddsPubSub::method##_publish(Module::Record data)                                                  \
    {                                                                                                               \
        return publish_record<Module::Type>(part##_init_status, stem##_topic, stem##_writer,                        \
                                            stem##_pub_listener.first_connected, data);                             \
    }                                                                                                               \
                                                                                                                    \
    uint8_t QVFastddsPubSub::method##_sub(const std::function<void(Module::Record)>& callback)                      \
    {                                                                                                               \
        return subscribe_topic(part##_init_status, part##_subscriber, stem##_topic, stem##_reader, stem##_listener, \
                               callback, qos_config, std::strcmp(#stem, "jointhardlimit") == 0);                    \
    }                                                                                                               \
                                                                                                                    \
    void QVFastddsPubSub::method##_unmatched(const std::function<void(uint64_t)>& callback)                         \
    {                                                                                                               \
        stem##_listener.SetUnmatchedCallBack(callback);                                                             \
    }                                                                                                               \
                                                                                                                    \
    void QVFastddsPubSub::delete_##stem()                                                                           \
    {                                                                                                               \
        delete_slot(Slot{#stem, #stem "topic", kMove_##part, &stem##_topic, &stem##_writer, &stem##_reader,         \
                         &stem##_type, &stem##_pub_listener});                                                      \
    }
MOVTOPIC_FOR_EACH_TOPIC(MOVTOPIC_DEFINE_METHODS)
#undef MOVTOPIC_DEFINE_METHODS
