#pragma once
// The mission's part of the automation `state` event: the controller's code-set fields
// under "levelManager" and the countdown's under "countdown", while a mission is running.

namespace app {

struct Automation;

void addMissionStateContributors(Automation& automation);

}  // namespace app
