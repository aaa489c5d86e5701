// Host program of the CGI-style request controller: a web server starts it
// once per request (REQUEST_METHOD, QUERY_STRING, CONTENT_LENGTH and the
// body on standard input); it writes the response to standard output and
// ends. Diagnostics go to standard error only.

#include "dbapplicationclientbasecontroller.h"
#include "hostprogram.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvappclient-host"));
    if (zvhost::printUsageOnHelp(QCoreApplication::arguments(),
                                 "Usage: zvappclient-host [--help]\n"
                                 "Answers one request in the manner of CGI: REQUEST_METHOD, QUERY_STRING,\n"
                                 "CONTENT_LENGTH and the body on standard input; the response goes to\n"
                                 "standard output.\n"))
        return 0;
    DBApplicationClientBaseController controller;
    return zvhost::run(app, controller);
}
