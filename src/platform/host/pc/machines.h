#pragma once
// The built-in machines for --machine, each a whole DOS memory image:
//   demo     a DOS 6 machine: DOS's blocks, COMMAND.COM, free blocks, eight resident
//            programs and the running C:\UTILS\SLINGER.COM in the last block (the default)
//   sixteen  exactly 16 application programs, the most the overview shows
//   crowded  more programs than the overview can show (the run is refused)
//   empty    a DOS 2 style machine whose environments carry no program paths, so no
//            application program is found (the run is refused)
//   broken   the first memory control block is overwritten (the chain error)
//   upper    a DOS 6 machine with upper memory: programs loaded high, one program with
//            blocks low and high
#include <string>
#include <vector>

class SimulatedPc;

// Sets the PC's image and list of lists; false for an unknown name.
bool buildMachine(const std::string& name, SimulatedPc& pc);
std::vector<std::string> machineNames();
