/*
 * Keeps one ring of recent set-points per joint behind a mutex; each Refilter call overwrites the
 * oldest slot and returns the mean.
 */
#include "qv_refilter.h"

#include <mutex>

namespace {

struct Refilter_state {
    bool seeded = false;
    int next = 0;
    double window[10][REFILTER_WINDOW] = {};
};

std::mutex g_mtx;
Refilter_state g_filter;

} // namespace

void Refilter_clear()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    g_filter = Refilter_state();
}

void Refilter(float* q, int dof)
{
    if (dof > 10)
        dof = 10;
    std::lock_guard<std::mutex> lock(g_mtx);
    Refilter_state& f = g_filter;
    for (int j = 0; j < dof; j++) {
        // A first value of 10 fills all five slots; a following 15 gives (4 * 10 + 15) / 5 = 11.
        if (!f.seeded)
            for (double& w : f.window[j])
                w = q[j];
        f.window[j][f.next] = q[j];
        double sum = 0;
        for (double w : f.window[j])
            sum += w;
        q[j] = (float)(sum / REFILTER_WINDOW);
    }
    // Set after the loop, so that the first call seeds every joint it was given.
    f.seeded = true;
    f.next = (f.next + 1) % REFILTER_WINDOW;
}
