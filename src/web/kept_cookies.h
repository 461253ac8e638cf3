// The engines' cookies kept between runs ("Keep engine cookies"): every jar of the network in
// one file of the user's data folder, readable by its owner alone.
#pragma once

#include "web/network.h"

namespace vestrel {

// Fills the network's jars from its cookie file; a missing file, or none named, keeps none.
// Lines it cannot read are left out.
void LoadKeptCookies(Network& net);
// Writes every jar to the cookie file (mode 0600); nothing when none is named. A file that
// cannot be written is let go: the cookies are a convenience, not the run's data.
void SaveKeptCookies(const Network& net);

} // namespace vestrel
