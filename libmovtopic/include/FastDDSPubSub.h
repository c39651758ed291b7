// QVFastddsPubSub: the whole DDS side of the controller. Two participants,
// "Participant_pub" and "Participant_move", with 43 topics; callers see only
// the plain records of idltostruct.h, callbacks and one-byte result codes.
//
// Result codes of the publish methods: 0 written with a reader matched, 1
// written with none, 2 no topic, 3 no writer, 254 participant status 2 or 3,
// 255 participant status 1. Of the subscribe methods: 0 reader created, 2 no
// topic, 3 reader not created, 4 (joint_hard_limit_sub only) no subscriber,
// 253/254/255 participant status 3/2/1.
//
// The facade takes no lock of its own: publish_init, set_domain_participant_id,
// DeletePubSub and the destructor must not overlap any other call.
#ifndef MOVTOPIC_FASTDDSPUBSUB_H
#define MOVTOPIC_FASTDDSPUBSUB_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <fastdds/dds/core/status/PublicationMatchedStatus.hpp>
#include <fastdds/dds/core/status/SubscriptionMatchedStatus.hpp>
#include <fastdds/dds/publisher/DataWriterListener.hpp>
#include <fastdds/dds/subscriber/DataReaderListener.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>

#include "FastDDSTopics.h"
#include "TopicForward.h"
#include "idltostruct.h"

namespace eprosima {
namespace fastdds {
namespace dds {
class DomainParticipant;
class Publisher;
class Subscriber;
class Topic;
class DataWriter;
class DataReader;
}  // namespace dds
}  // namespace fastdds
}  // namespace eprosima

// The library's version banner; the same text as QVFastddsPubSub::version_info().
extern "C" const char* MOVTOPIC_LIB_INFO;

// A key of the remote writer whose sample a callback is handling on this
// thread (0 outside a callback); the same key an unmatched callback is given
// when that writer leaves.
uint64_t movtopic_sample_writer();

// One reader listener per topic: takes one sample per notification into its
// take buffer, builds the record and hands a copy to the callback. A second
// subscribe call replaces the callback under the lock, after a running call.
// The lock is recursive: a callback may publish on its own topic, whose local
// delivery comes back into this listener on the same thread.
#define MOVTOPIC_DECLARE_SUB_LISTENER(stem, method, Listener, WriterListener, Module, Type, Record, part) \
    class Listener : public eprosima::fastdds::dds::DataReaderListener                                 \
    {                                                                                                  \
    public:                                                                                            \
        Listener();                                                                                    \
        ~Listener() override;                                                                          \
        Listener(const Listener&) = delete;                                                            \
        Listener& operator=(const Listener&) = delete;                                                 \
        void on_data_available(eprosima::fastdds::dds::DataReader* reader) override;                   \
        void on_subscription_matched(eprosima::fastdds::dds::DataReader* reader,                       \
                                     const eprosima::fastdds::dds::SubscriptionMatchedStatus& info)    \
            override;                                                                                  \
        void SetCallBack(const std::function<void(Module::Record)>& callback);                         \
        void SetUnmatchedCallBack(const std::function<void(uint64_t)>& callback);                      \
                                                                                                       \
    private:                                                                                           \
        std::function<void(Module::Record)> callback_;                                                 \
        std::function<void(uint64_t)> unmatched_;                                                      \
        std::unique_ptr<Module::Type> take_buffer_;                                                    \
        std::recursive_mutex callback_mutex_;                                                                    \
    };
MOVTOPIC_FOR_EACH_TOPIC(MOVTOPIC_DECLARE_SUB_LISTENER)
#undef MOVTOPIC_DECLARE_SUB_LISTENER

class QVFastddsPubSub
{
public:
    // Selects the QoS of every writer and reader.
    struct example_configuration
    {
        example_configuration();
        int32_t reliability;   // 1 reliable, else best effort
        int32_t durability;    // 0 transient local, else volatile
        int32_t history;       // 0 keep last, else keep all
        uint16_t max_samples;  // resource limit of samples
        uint8_t depth;         // history depth
    };

    // Counts the readers matched to one writer, as the DDS library reports them.
#define MOVTOPIC_DECLARE_PUB_LISTENER(stem, method, Listener, WriterListener, Module, Type, Record, part) \
    class WriterListener : public eprosima::fastdds::dds::DataWriterListener                           \
    {                                                                                                  \
    public:                                                                                            \
        WriterListener();                                                                              \
        ~WriterListener() override;                                                                    \
        void on_publication_matched(eprosima::fastdds::dds::DataWriter* writer,                        \
                                    const eprosima::fastdds::dds::PublicationMatchedStatus& info)      \
            override;                                                                                  \
        std::atomic<int32_t> matched;                                                                  \
        std::atomic<bool> first_connected;                                                             \
    };
    MOVTOPIC_FOR_EACH_TOPIC(MOVTOPIC_DECLARE_PUB_LISTENER)
#undef MOVTOPIC_DECLARE_PUB_LISTENER

    QVFastddsPubSub();
    virtual ~QVFastddsPubSub();
    QVFastddsPubSub(const QVFastddsPubSub&) = delete;
    QVFastddsPubSub& operator=(const QVFastddsPubSub&) = delete;

    // Keeps the low 16 bits of port, then sets up both participants.
    void publish_init(unsigned int port);
    // Tears everything down and sets both participants up again on the new
    // domain and port. Readers are not made again: subscribe anew.
    void set_domain_participant_id(unsigned short domain_id, unsigned int port);
    void DeletePubSub();
    void pubsubinit();
    void moveinit();
    const char* version_info();

#define MOVTOPIC_DECLARE_METHODS(stem, method, Listener, WriterListener, Module, Type, Record, part) \
    uint8_t method##_publish(Module::Record data);                                                   \
    uint8_t method##_sub(const std::function<void(Module::Record)>& callback);                       \
    /* Called with the writer's key (movtopic_sample_writer) when a writer of the topic leaves. */    \
    void method##_unmatched(const std::function<void(uint64_t)>& callback);                          \
    void delete_##stem();
    MOVTOPIC_FOR_EACH_TOPIC(MOVTOPIC_DECLARE_METHODS)
#undef MOVTOPIC_DECLARE_METHODS

    uint16_t domain_id;
    uint16_t port;
    example_configuration qos_config;

    eprosima::fastdds::dds::DomainParticipant* pub_participant;
    eprosima::fastdds::dds::Publisher* pub_publisher;
    eprosima::fastdds::dds::Subscriber* pub_subscriber;
    uint8_t pub_init_status;

    eprosima::fastdds::dds::DomainParticipant* move_participant;
    eprosima::fastdds::dds::Publisher* move_publisher;
    eprosima::fastdds::dds::Subscriber* move_subscriber;
    uint8_t move_init_status;

    // One slot per topic: its topic, writer and reader, its type support and
    // its reader listener.
#define MOVTOPIC_DECLARE_SLOT(stem, method, Listener, WriterListener, Module, Type, Record, part) \
    eprosima::fastdds::dds::Topic* stem##_topic;                                                 \
    eprosima::fastdds::dds::DataWriter* stem##_writer;                                           \
    eprosima::fastdds::dds::DataReader* stem##_reader;                                           \
    eprosima::fastdds::dds::TypeSupport stem##_type;                                             \
    Listener stem##_listener;
    MOVTOPIC_FOR_EACH_TOPIC(MOVTOPIC_DECLARE_SLOT)
#undef MOVTOPIC_DECLARE_SLOT

#define MOVTOPIC_DECLARE_PUB_LISTENER_MEMBER(stem, method, Listener, WriterListener, Module, Type, Record, part) \
    WriterListener stem##_pub_listener;
    MOVTOPIC_FOR_EACH_TOPIC(MOVTOPIC_DECLARE_PUB_LISTENER_MEMBER)
#undef MOVTOPIC_DECLARE_PUB_LISTENER_MEMBER

private:
    struct Slot;
    std::vector<Slot> slot_table();
    void make_participant(bool move);
    void delete_slot(const Slot& slot);
};

#endif  // MOVTOPIC_FASTDDSPUBSUB_H
