#pragma once

// Where the features' screens register with the screens below them (the workshop's commands in the order
// editor, ...). The program does this once at start-up; screen tests do the same.
namespace App
{

// Idempotent.
void installScreens();

} // namespace App
