# Fails when a file of the widget-free layer includes a widget header, when a file of the
# Qt-Core-only layer includes a header of another Qt module, or when a target links what its
# layer forbids. Run by CTest (tests/layering/CMakeLists.txt) with
#   SOURCE_ROOT    the source tree; the folders below are relative to it
#   FREE_FOLDERS   the widget-free folders: every .h, .hpp and .cpp file below them is read
#   FILES          further files to read (sources a target lists from outside its folder)
#   OUR_WIDGETS    our widget folders ("platformui|windows|...")
#   QT_ROOT        Qt's include root, the folder of QtCore/, QtGui/, ...
#   QT_WIDGETS     the Qt Widgets module's folder name (QtWidgets)
#   CORE_FOLDERS   the folders (among FREE_FOLDERS) that hold to CORE_MODULES
#   CORE_MODULES   the Qt modules those may include ("QtCore|QtSerialPort")
#   LINK_FAULTS    "target links library" lines found at configure time
# Lists are separated by "|". Each fault names the file (relative to SOURCE_ROOT) and the include.
cmake_minimum_required(VERSION 3.25)

foreach(v FREE_FOLDERS FILES OUR_WIDGETS CORE_FOLDERS CORE_MODULES LINK_FAULTS)
  string(REPLACE "|" ";" ${v} "${${v}}")
endforeach()
list(JOIN CORE_MODULES " and " coreText)

file(GLOB qtEntries LIST_DIRECTORIES true RELATIVE "${QT_ROOT}" "${QT_ROOT}/Qt*")
set(qtModules "")
foreach(m IN LISTS qtEntries)
  if(IS_DIRECTORY "${QT_ROOT}/${m}")
    list(APPEND qtModules ${m})
  endif()
endforeach()
if(NOT QT_WIDGETS IN_LIST qtModules)
  message(FATAL_ERROR "No Qt Widgets headers found in '${QT_ROOT}/${QT_WIDGETS}'")
endif()

# The Qt modules an include names: <QtGui/QColor> and <QtGui> name QtGui; <QColor> and <qcolor.h>
# name every module whose folder holds a file of that name.
function(qt_modules_of header out)
  set(found "")
  if(header MATCHES "^(Qt[A-Za-z0-9]+)(/|$)" AND CMAKE_MATCH_1 IN_LIST qtModules)
    set(found ${CMAKE_MATCH_1})
  elseif(NOT header MATCHES "/")
    foreach(m IN LISTS qtModules)
      if(EXISTS "${QT_ROOT}/${m}/${header}")
        list(APPEND found ${m})
      endif()
    endforeach()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(files ${FILES})
foreach(folder IN LISTS FREE_FOLDERS)
  file(GLOB_RECURSE found LIST_DIRECTORIES false
    "${SOURCE_ROOT}/${folder}/*.h" "${SOURCE_ROOT}/${folder}/*.hpp" "${SOURCE_ROOT}/${folder}/*.cpp")
  if(NOT found)
    # A folder that is not there would let everything pass.
    message(FATAL_ERROR "No source files found in '${SOURCE_ROOT}/${folder}'")
  endif()
  list(APPEND files ${found})
endforeach()
list(REMOVE_DUPLICATES files)

set(faults "")
foreach(f IN LISTS files)
  file(RELATIVE_PATH shownFile "${SOURCE_ROOT}" "${f}")
  get_filename_component(fileDir "${f}" DIRECTORY)
  set(fileCoreFolder "")
  foreach(folder IN LISTS CORE_FOLDERS)
    if(shownFile MATCHES "^${folder}/")
      set(fileCoreFolder ${folder})
    endif()
  endforeach()

  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(header "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 STREQUAL "<")
      set(shown "<${header}>")
    else()
      set(shown "\"${header}\"")
    endif()

    # The file it names in our tree: a quoted include that starts with "./" or "../", or names a
    # file beside the including one, is read from the including file's folder; any other from the
    # include path, where our folders are named from the tree's root ("windows/Pictures.h").
    set(local FALSE)
    set(named "${header}")
    if(shown MATCHES "^\"")
      cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY "${fileDir}" NORMALIZE OUTPUT_VARIABLE resolved)
      if(header MATCHES "^\\.\\.?/" OR EXISTS "${resolved}")
        file(RELATIVE_PATH named "${SOURCE_ROOT}" "${resolved}")
        set(local TRUE)
      endif()
    endif()
    cmake_path(NORMAL_PATH named)
    foreach(folder IN LISTS OUR_WIDGETS)
      if(named MATCHES "^${folder}/")
        list(APPEND faults "${shownFile}: #include ${shown} (a header of the widget folder ${folder}/)")
      endif()
    endforeach()
    if(local)
      continue()
    endif()

    qt_modules_of("${header}" modules)
    if(QT_WIDGETS IN_LIST modules)
      list(APPEND faults "${shownFile}: #include ${shown} (a Qt Widgets header)")
    elseif(fileCoreFolder AND modules)
      set(allowed FALSE)
      foreach(m IN LISTS modules)
        if(m IN_LIST CORE_MODULES)
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        list(JOIN modules "/" moduleText)
        list(APPEND faults "${shownFile}: #include ${shown} (${moduleText}: ${fileCoreFolder}/ holds to ${coreText})")
      endif()
    endif()
  endforeach()
endforeach()
list(APPEND faults ${LINK_FAULTS})

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The layering is broken:\n  ${text}")
endif()
list(LENGTH files count)
list(JOIN CORE_FOLDERS ", " coreFoldersText)
message(STATUS "${count} files read: the widget-free layer includes no widget header and links no widget library, "
               "and ${coreFoldersText} holds to ${coreText}")
