#pragma once

// The workshop's part of the order editor: the work status command (状态) and 派工.
namespace Workshop
{

// Registers the editor extension; every order editor made from then on has the commands.
void installEditorCommands();

} // namespace Workshop
