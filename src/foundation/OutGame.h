// Whether the front end's menu set is active (true) or a match's (false).
// The menu framework sets it as Menu::m_IsOutGame (the same flag); the team
// managers and formations read it to tell a front-end edit of a team from a
// change during a match.
#pragma once

extern bool gIsOutGame;
