# The XML parser under the Xml document class, and simdjson's check of UTF-8 before it parses.
find_package(pugixml REQUIRED)
find_package(simdjson REQUIRED)
kalvoren_library(Xml pugixml::pugixml simdjson::simdjson)
