// The match's crowd as the game manager builds it: the crowd with its
// attendance and fill, the crowd pack's clips bound to the animation graph,
// and each side's eight figures' races from its country's ethnic mix (or
// its first eight players). Released with the match.
#pragma once

void CreateMatchCrowd();
void LoadMatchCrowdAnimations();
void ReleaseMatchCrowd();
