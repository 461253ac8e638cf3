// The maker's website: the export's footer link, the about box and the Website command.
#pragma once

namespace vestrel {

inline constexpr char kMakerWebsite[] = "https://brannock.example.com/";

} // namespace vestrel
