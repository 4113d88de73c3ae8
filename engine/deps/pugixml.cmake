# The XML parser under the Xml document class, simdjson's check of UTF-8 before it parses, and
# expat, which checks the document type declaration that pugixml only skips.
find_package(pugixml REQUIRED)
find_package(simdjson REQUIRED)
find_package(EXPAT REQUIRED)
kalvoren_library(Xml pugixml::pugixml simdjson::simdjson EXPAT::EXPAT)
