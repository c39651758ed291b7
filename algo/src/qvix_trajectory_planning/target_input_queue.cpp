// The planner's input ring: one allocation, reused for every motion.
#include <stdlib.h>
#include <string.h>

#include "trajectory_planning.h"

extern "C" {
// One ring is shared by all the functions here. Points are taken at front and added at rear, and
// equal indices mean empty.
PLAN_INPUT_QUEUE plan_input_queue = {nullptr, 0, 0, 0};
PLAN_INPUT_QUEUE* Q = &plan_input_queue;
int target_input_create_init = 0;
}

extern "C" int create_queue_point(int capacity)
{
    // Storage is allocated on the first successful call only; a later call just empties the ring
    // and ignores its capacity argument.
    if (!target_input_create_init) {
        // One slot always stays unused so that full and empty differ, which makes 2 the smallest
        // ring able to hold a point.
        if (capacity < 2)
            return 0;
        void* mem = malloc(sizeof(PLAN_INPUT_POINT) * static_cast<size_t>(capacity));
        if (mem == nullptr)
            return 0;
        Q->base = static_cast<PLAN_INPUT_POINT*>(mem);
        Q->capacity = capacity;
        target_input_create_init = 1;
    }
    Q->front = 0;
    Q->rear = 0;
    return 1;
}

extern "C" int full_queue_point(void)
{
    // Before creation the ring reports both full and empty, so enqueue and dequeue refuse before
    // they touch the null base.
    if (!target_input_create_init)
        return 1;
    // With capacity 4, front 0 and rear 3, (3 + 1) % 4 equals front: the ring is full with three
    // points.
    return (Q->rear + 1) % Q->capacity == Q->front ? 1 : 0;
}

extern "C" int empty_queue_point(void)
{
    if (!target_input_create_init)
        return 1;
    return Q->front == Q->rear ? 1 : 0;
}

extern "C" int enqueue_point(const PLAN_INPUT_POINT* point)
{
    if (point == nullptr || full_queue_point())
        return 0;
    Q->base[Q->rear] = *point;
    Q->rear = (Q->rear + 1) % Q->capacity;
    return 1;
}

extern "C" int dequeue_point(PLAN_INPUT_POINT* point)
{
    if (point == nullptr || empty_queue_point())
        return 0;
    *point = Q->base[Q->front];
    Q->front = (Q->front + 1) % Q->capacity;
    return 1;
}

extern "C" int get_length_point(void)
{
    return (Q->rear - Q->front + TRAJECTORY_QUEUE_CAPACITY) % TRAJECTORY_QUEUE_CAPACITY;
}

extern "C" void clear_queue_point(void)
{
    // Waiting points are dropped by moving front only; the storage stays allocated.
    Q->front = Q->rear;
}

extern "C" int initialize_trajectory(void)
{
    return create_queue_point(TRAJECTORY_QUEUE_CAPACITY);
}

extern "C" int libalgo_add_queue_point(const PLAN_INPUT_POINT* point)
{
    return enqueue_point(point);
}

extern "C" void libalgo_clear_queue_point(void)
{
    clear_queue_point();
}

extern "C" int libalgo_get_trajectory_end_point_number(void)
{
    return get_length_point();
}
