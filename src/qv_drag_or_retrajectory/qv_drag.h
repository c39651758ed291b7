// Drag teaching: the operator moves the arm by hand while the measured joint
// positions are recorded for replay.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "qv_motion_base.h"

enum DragTeachMode { DragTeachNone = 0, DragTeachCurrent = 1, DragTeachCustom = 2 };

// Folder of the drag recordings, relative to the working directory.
#define DRAG_DATA_DIR "../../../data/movarc/"
#define DRAG_DEFAULT_FILE DRAG_DATA_DIR "drag_default.txt"

// One recording line: {"point":[...]} of the first dof values, no newline.
std::string drag_point_line(const float* joints, int dof);

class qvMotionDrag : public qvMontionManagement {
public:
    explicit qvMotionDrag(DragTeachMode mode) : drag_mode(mode) {}
    ~qvMotionDrag() override;

    int funCurrentMode() override { return WORK_MODE_DRAG; }
    int startConfig() override;
    int funcLoop() override;
    // Whatever ends the drag, the joints must not stay in current servo mode.
    int funcPause() override { return funcStop(); }
    int funcContinue() override { return funcStop(); }
    int funcSlowStop() override { return funcStop(); }
    int funcStop() override;
    int funcWait() override { return 0; }

    // Logs and sets CONFIG.
    void start();

    DragTeachMode drag_mode;
    uint8_t read_time = 0;
    FILE* fp = nullptr;

private:
    int loopCurrent();
    int loopCustom();
    void record();
    void closeFile();
};

// mode 0 stops the running mode; any other starts drag teaching of that
// kind, after the running mode when one runs.
void drag_teach_config(DragTeachMode mode);
