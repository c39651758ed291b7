// Start-up of the controller: folders, log, devices, threads, bring-up.
#pragma once

// 0 when the folder exists or was created; -1 when the path is something
// else or the folder could not be made.
int createDirIfNotExists(const char* dirPath);

void log_init();

// 1 when no emergency-stop input is active, else 0.
int checkMotionEnable();

// The whole start-up sequence. Returns 1 after printing the usage for a
// malformed command line, before the arm is powered; otherwise the
// controller runs until SIGTERM or SIGINT, whose orderly stop ends the
// process with status 0.
int movarc_main(int argc, char* argv[]);
