#pragma once

// The reminders' part in the order editor and the vehicles screen: what a vehicle is due for, the next
// service a service line proposes, and the vehicle's history.
namespace Reminders
{

// Registers them; every editor and vehicles screen made from then on uses them.
void installScreenHooks();

} // namespace Reminders
