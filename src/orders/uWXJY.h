#pragma once

// The order editor's suggested work: 客户暂不做 on a line, and the vehicle's earlier suggestions offered
// with one click to add them.
namespace Orders
{

void installSuggestionCommands();

} // namespace Orders
