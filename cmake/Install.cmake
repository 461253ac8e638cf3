# `cmake --install`: a self-contained program folder (the executables with their data files and
# cache folder beside them), launchers in bin/, the desktop entry, the icon, the file types, the
# software centre's metainfo, the manual pages (docs/) and the Tab completion.
# A build without the window installs the command line program, its lists and its launcher.
# The data files are the user's once installed: a reinstall lays them only where missing, so an
# edited engine or exclusion list survives; the user guide is always replaced.
set(VESTREL_INSTALL_DIR lib/vestrel)

install(TARGETS vestrel-cli RUNTIME DESTINATION ${VESTREL_INSTALL_DIR})
install(DIRECTORY DESTINATION ${VESTREL_INSTALL_DIR}/cache)
if(VESTREL_BUILD_GUI)
    install(TARGETS Vestrel RUNTIME DESTINATION ${VESTREL_INSTALL_DIR})
    install(FILES ${PROJECT_SOURCE_DIR}/data/Vestrel.html DESTINATION ${VESTREL_INSTALL_DIR})
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/vestrel.svg
            DESTINATION share/icons/hicolor/scalable/apps)
    # What software centres show of the program.
    install(FILES ${PROJECT_SOURCE_DIR}/data/com.example.brannock.vestrel.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The file types of saved searches (.vsrk) and engine imports (.vsri); the desktop entry
# names them, so a double click on either opens it in Vestrel.
install(FILES ${PROJECT_SOURCE_DIR}/data/vestrel-mime.xml DESTINATION share/mime/packages
        RENAME vestrel.xml)

# Tab completion of vestrel-cli, where bash-completion looks for it by the command's name and
# where Debian's zsh looks for the completions of packages.
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/vestrel-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/_vestrel-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

file(GLOB VESTREL_LIST_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.lst)
install(CODE "
    # file(INSTALL) adds DESTDIR itself; the test for a file already there must add it by hand.
    set(program_dir \"\${CMAKE_INSTALL_PREFIX}/${VESTREL_INSTALL_DIR}\")
    foreach(f IN ITEMS ${VESTREL_LIST_FILES})
        get_filename_component(name \${f} NAME)
        if(EXISTS \"\$ENV{DESTDIR}\${program_dir}/\${name}\")
            message(STATUS \"Keeping: \$ENV{DESTDIR}\${program_dir}/\${name}\")
        else()
            file(INSTALL \${f} DESTINATION \"\${program_dir}\")
        endif()
    endforeach()
    # The launchers: relative links, so the tree can be moved or staged with DESTDIR.
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    message(STATUS \"Linking: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/vestrel-cli\")
    file(CREATE_LINK ../${VESTREL_INSTALL_DIR}/vestrel-cli
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/vestrel-cli\" SYMBOLIC)
")
if(VESTREL_BUILD_GUI)
install(CODE "
    message(STATUS \"Linking: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/vestrel\")
    file(CREATE_LINK ../${VESTREL_INSTALL_DIR}/Vestrel
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/vestrel\" SYMBOLIC)
    # The desktop entry names the launcher by its full path, so it works without bin/ on PATH.
    file(READ \"${PROJECT_SOURCE_DIR}/data/vestrel.desktop\" entry)
    string(REPLACE \"Exec=vestrel\" \"Exec=\\\"\${CMAKE_INSTALL_PREFIX}/bin/vestrel\\\"\" entry \"\${entry}\")
    set(entry_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/vestrel.desktop\")
    message(STATUS \"Installing: \${entry_file}\")
    file(WRITE \"\${entry_file}\" \"\${entry}\")
    # The desktop learns the new file types at once; a staged tree (DESTDIR) leaves that to the
    # package's own triggers.
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
        find_program(update_mime update-mime-database)
        if(update_mime)
            execute_process(COMMAND \${update_mime} \"\${CMAKE_INSTALL_PREFIX}/share/mime\")
        endif()
        find_program(update_desktop update-desktop-database)
        if(update_desktop)
            execute_process(COMMAND \${update_desktop} \"\${CMAKE_INSTALL_PREFIX}/share/applications\")
        endif()
    endif()
")
endif()
