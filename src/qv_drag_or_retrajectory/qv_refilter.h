// Smoothing of replayed joint set-points: a moving mean over the last few
// set-points of each joint, seeded with the first one so that it starts
// without a step.
#pragma once

constexpr int REFILTER_WINDOW = 5;

// Forgets every set-point seen; the next one seeds the window.
void Refilter_clear();
// Filters the first dof (at most 10) values of q in place.
void Refilter(float* q, int dof);
