// The commands of feltwise-cli. Each takes its own argv (argv[0] is the command's name),
// prints JSON to standard output, and returns the process exit code: 0 on success, 2 with a
// one-line error on standard error for bad input.
#pragma once

int parse_command(int argc, char** argv);
int gen_command(int argc, char** argv);
int import_command(int argc, char** argv);
int stats_command(int argc, char** argv);
int opponents_command(int argc, char** argv);
int sessions_command(int argc, char** argv);
int equity_command(int argc, char** argv);
int detail_command(int argc, char** argv);
int export_command(int argc, char** argv);
