// Command line of movarc: "-h" usage, "-u FILE" reprograms the coprocessor.
#pragma once

// 0 without options, 1 after an unknown option (start-up goes on); "-h"
// and "-u" end the process.
int qv_opt_handle(int argc, char* argv[]);
void show_help(const char* program);
