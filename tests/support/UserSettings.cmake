# On Windows the tests run as the user who starts them and write and delete
# that user's own %LOCALAPPDATA%\Harrowfen. The test run sets the folder aside
# first and puts it back last:
#   cmake -DACTION=set-aside -P UserSettings.cmake
#   cmake -DACTION=put-back -P UserSettings.cmake
if(NOT DEFINED ENV{LOCALAPPDATA})
  message(FATAL_ERROR "LOCALAPPDATA is not set: the user's settings folder is unknown")
endif()
file(TO_CMAKE_PATH "$ENV{LOCALAPPDATA}" base)
set(folder "${base}/Harrowfen")
set(aside "${base}/Harrowfen.set-aside-by-tests")
# Stands for "the user had no such folder" while the tests run.
set(none "${base}/Harrowfen.none-before-tests")

if(ACTION STREQUAL "set-aside")
  if(EXISTS "${aside}" OR EXISTS "${none}")
    # A run cut short before its put-back: what is aside (or the note that
    # nothing was) is the user's, what is in place is that run's.
    file(REMOVE_RECURSE "${folder}")
  elseif(EXISTS "${folder}")
    file(RENAME "${folder}" "${aside}")
  else()
    file(WRITE "${none}" "")
  endif()
elseif(ACTION STREQUAL "put-back")
  # Only what set-aside recorded is undone: a put-back without it (a set-aside
  # that failed) must not delete a folder that may be the user's.
  if(EXISTS "${aside}")
    file(REMOVE_RECURSE "${folder}")
    file(RENAME "${aside}" "${folder}")
  elseif(EXISTS "${none}")
    file(REMOVE_RECURSE "${folder}")
    file(REMOVE "${none}")
  endif()
else()
  message(FATAL_ERROR "ACTION must be set-aside or put-back")
endif()
