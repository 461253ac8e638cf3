// The maker's website: the Website command, the About box and the export's footer link.
#pragma once
namespace vestrel { inline constexpr const char* kMakerSite = "https://brannock.example.com/"; }
