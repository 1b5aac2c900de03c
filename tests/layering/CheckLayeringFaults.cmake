# Runs the layering check on the tree in fixture/ (free/ widget-free, core/ also held to
# CORE_MODULES, ui/ a widget folder) and fails unless the check fails naming exactly the faults
# below: each one, and none of the includes the tree holds beside them. Run by CTest with CHECK
# (the check's script), FIXTURE, QT_ROOT, QT_WIDGETS and CORE_MODULES.
cmake_minimum_required(VERSION 3.25)

set(expected
  "free/Unlisted.h: #include <QtWidgets/QProgressBar> (a Qt Widgets header)"
  "free/sub/Deep.cpp: #include \"../../ui/Picture.h\" (a header of the widget folder ui/)"
  "free/sub/Deep.cpp: #include \"ui/Picture.h\" (a header of the widget folder ui/)"
  "free/sub/Deep.cpp: #include <qwidget.h> (a Qt Widgets header)"
  "core/Line.cpp: #include <QGuiApplication> (QtGui: core/ holds to QtCore and QtSerialPort)"
  "core/Line.cpp: #include <QtGui/QColor> (QtGui: core/ holds to QtCore and QtSerialPort)"
  "core/Line.cpp: #include <QtNetwork> (QtNetwork: core/ holds to QtCore and QtSerialPort)"
  "target core links Qt6::Gui (found at configure time)"
)

execute_process(
  COMMAND ${CMAKE_COMMAND} "-DSOURCE_ROOT=${FIXTURE}" "-DFREE_FOLDERS=free|core" "-DFILES=" "-DOUR_WIDGETS=ui"
          "-DQT_ROOT=${QT_ROOT}" "-DQT_WIDGETS=${QT_WIDGETS}" "-DCORE_FOLDERS=core" "-DCORE_MODULES=${CORE_MODULES}"
          "-DLINK_FAULTS=target core links Qt6::Gui (found at configure time)" -P ${CHECK}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "The check passed a tree full of faults:\n${output}")
endif()

# The check names one fault a line, indented below its heading.
string(REPLACE "\n" ";" lines "${output}")
set(named "")
foreach(line IN LISTS lines)
  if(line MATCHES "^    (.+)$")
    list(APPEND named "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(missing ${expected})
list(REMOVE_ITEM missing ${named})
set(extra ${named})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  list(JOIN missing "\n  " missingText)
  list(JOIN extra "\n  " extraText)
  message(FATAL_ERROR "Not named:\n  ${missingText}\nNamed wrongly:\n  ${extraText}\nThe check said:\n${output}")
endif()
message(STATUS "The check names every fault of the fixture and nothing else")
