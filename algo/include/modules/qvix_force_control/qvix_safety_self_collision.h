/* Self-collision of the arm and its tool on the capsule envelope. */
#ifndef QVIX_SAFETY_SELF_COLLISION_H
#define QVIX_SAFETY_SELF_COLLISION_H

#ifdef __cplusplus
extern "C" {
#endif

/* q: joint angles in radians, one per joint of the configured model.
 * 1 clear, 0 when a tested pair of bodies comes closer than the sum of
 * their radii. A robot type without an envelope is always clear; for the
 * others a null q is never clear. */
int isCollision_self_tool(const float* q);

/* The members for one model family; count: tool spheres in use, 0..5. */
int isCollision_self_tool_VO65(const float* q, int count);
int isCollision_self_tool_DI75(const float* q, int count);
int isCollision_self_tool_ZUZ63OD(const float* q, int count); /* also DOD63UV */
int isCollision_self_tool_ZOD65(const float* q, int count);   /* ZOD65, ZAD63 and RIV62 */
int isCollision_self_tool_RAV72(const float* q, int count);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_SAFETY_SELF_COLLISION_H */
