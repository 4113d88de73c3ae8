# The XML parser under the Xml document class.
find_package(pugixml REQUIRED)
kalvoren_part(Xml pugixml::pugixml)
