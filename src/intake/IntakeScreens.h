#pragma once

// The intake's place in the screens below it: 预检 in the order editor with the order's intake shown,
// and the vehicle history's tab of intakes.
namespace Intake
{

void installScreenHooks();

} // namespace Intake
