// The tunable groups of open play, registered by the start-up list.
#pragma once

// "DefensiveLineUtil", "FormationThird", "FormationNoise", "MentalMap",
// "AttackingAttackingnessAssessment" and "DefensiveAttackingnessAssessment".
void RegisterOpenPlayTunables();
