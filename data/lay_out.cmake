# Copies each of FILES into DEST unless a file of that name is there already.
file(MAKE_DIRECTORY ${DEST}/cache)
foreach(f IN LISTS FILES)
    get_filename_component(name ${f} NAME)
    if(NOT EXISTS ${DEST}/${name})
        file(COPY ${f} DESTINATION ${DEST})
    endif()
endforeach()
