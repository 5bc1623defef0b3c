#pragma once

// Where the features above orders register with the hooks below them. The program does this once at
// start-up; tests and tools that save orders do the same.
namespace App
{

// Idempotent: registering again replaces each feature's participants.
void installFeatures();

} // namespace App
