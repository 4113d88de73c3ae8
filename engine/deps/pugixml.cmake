# The XML parser under the Xml document class.
find_package(pugixml REQUIRED)
kalvoren_link_on_first_use(pugixml::pugixml)
