// The menu controller: category tabs, the picture grid and the bonus offer.
//
// Its run-wide values live in the game session: the bonus-offer period the remote configuration
// writes is GameTuning::countToBonus, the category shown is MenuState::currentCategory. The
// controller itself comes with the menu.
#pragma once
