# The XML parser under the Xml document class.
find_package(pugixml REQUIRED)
target_link_libraries(Kalvoren PRIVATE pugixml::pugixml)
