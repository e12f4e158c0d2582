// The front end's callbacks for fuzz targets, which run without one: every
// report is dropped, files are never replaced, no next volume is found, and
// the password prompt gives "pw" while gFuzzGivesPassword is set and is
// refused otherwise.
#pragma once

extern bool gFuzzGivesPassword;
