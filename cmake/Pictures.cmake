# The window's pictures built into the program: every theme name that src/gui/window/pictures.cpp
# lists (one per line, `"name", // ...`) is looked up in the icon theme package's folders at
# each size the window draws (22 rows, 48 commands, and the larger ones the package has for high-density screens) and the files
# found are listed in a resource file. The program prefers the user's icon theme and falls back
# to these, so the strip looks the same on a machine without the theme.
set(VESTREL_ICON_THEME_DIR /usr/share/icons/oxygen/base CACHE PATH
    "Folder of the icon theme whose pictures are built into the program")

function(vestrel_picture_resource out_qrc)
    set(names_source ${PROJECT_SOURCE_DIR}/src/gui/window/pictures.cpp)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${names_source})
    file(STRINGS ${names_source} lines REGEX "^ *\"[a-z-]+\", *//")
    set(names document-open-folder)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^ *\"([a-z-]+)\".*" "\\1" name "${line}")
        list(APPEND names ${name})
    endforeach()
    set(entries "")
    set(missing "")
    foreach(name IN LISTS names)
        foreach(size IN ITEMS 22 32 48 64)
            file(GLOB found "${VESTREL_ICON_THEME_DIR}/${size}x${size}/*/${name}.png")
            if(found)
                list(GET found 0 file)
                string(APPEND entries "        <file alias=\"${size}/${name}.png\">${file}</file>\n")
            else()
                list(APPEND missing "${size}/${name}")
            endif()
        endforeach()
    endforeach()
    if(missing)
        message(STATUS "Pictures not found in ${VESTREL_ICON_THEME_DIR} (the theme decides): ${missing}")
    endif()
    file(CONFIGURE OUTPUT ${out_qrc} CONTENT
"<!DOCTYPE RCC>
<RCC version=\"1.0\">
    <qresource prefix=\"/pictures\">
${entries}    </qresource>
</RCC>
")
endfunction()
