// Command line of movarc.
#pragma once

int qv_opt_handle(int argc, char* argv[]);
