// What a program's start and end need of the module table.
#pragma once

namespace ce::process {

// Runs the attach of every library the program was linked with (in load
// order); false when one of them refuses.
bool AttachLinkedModules();
// Runs the detach of every attached library, last attached first.
void DetachAllModules();

}  // namespace ce::process
