// Run before a form script that answers through a callback object, which
// the run publishes as "returnValue" for that run only.

function acceptResult()
{
    returnValue.accept();
}

function ignoreResult()
{
    returnValue.ignore();
}
