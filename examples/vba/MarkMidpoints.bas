Attribute VB_Name = "MarkMidpoints"
' MarkMidpoints: marks the middle of every selected line with a point, from
' Visual Basic 6 or VBA. One module for 32-bit VB6 and VBA (the 32-bit
' m428_exchange.dll, stdcall: what Declare calls) and for 64-bit Office
' (VBA7: PtrSafe and LongPtr, the 64-bit DLL). Import it into a project and
' call MarkMidpoints "C:\path\JWC_TEMP.TXT"; the DLL must be where Windows
' finds it (beside the host program, or give Lib its full path).
' Not compiled by the repository's tests: no VB6 or VBA runs here.
Option Explicit

' The records, field for field, reserved fields included (28 and 64 bytes):
' LenB of each must be what m428_record_size says.
Public Type M428Attr
    ipno As Long
    lgrp As Long
    lay As Long
    col As Long
    ltp As Long
    wid As Long
    attr As Long
End Type

Public Type M428Line
    att As M428Attr
    crv_no As Long
    x1 As Double
    y1 As Double
    x2 As Double
    y2 As Double
End Type

Private Const M428_OK As Long = 0
Private Const M428_KIND_LINE As Long = 1
Private Const CP_UTF8 As Long = 65001

#If VBA7 Then
Private Declare PtrSafe Function m428_create Lib "m428_exchange.dll" () As LongPtr
Private Declare PtrSafe Sub m428_destroy Lib "m428_exchange.dll" (ByVal ex As LongPtr)
Private Declare PtrSafe Function m428_record_size Lib "m428_exchange.dll" (ByVal kind As Long) As Long
Private Declare PtrSafe Function m428_open Lib "m428_exchange.dll" (ByVal ex As LongPtr, _
    ByRef path As Byte, ByVal path_len As LongPtr, ByVal result As LongPtr) As Long
Private Declare PtrSafe Function m428_count Lib "m428_exchange.dll" (ByVal ex As LongPtr, _
    ByVal kind As Long) As Long
Private Declare PtrSafe Function m428_read_lines Lib "m428_exchange.dll" (ByVal ex As LongPtr, _
    ByVal first As Long, ByVal count As Long, ByRef out As M428Line, ByVal item_size As LongPtr) As Long
Private Declare PtrSafe Function m428_add_point Lib "m428_exchange.dll" (ByVal ex As LongPtr, _
    ByRef at As M428Attr, ByVal x As Double, ByVal y As Double) As Long
Private Declare PtrSafe Function m428_save_answer Lib "m428_exchange.dll" (ByVal ex As LongPtr, _
    ByRef path As Byte, ByVal path_len As LongPtr, ByVal opts As LongPtr, ByVal result As LongPtr) As Long
Private Declare PtrSafe Function WideCharToMultiByte Lib "kernel32" (ByVal CodePage As Long, _
    ByVal dwFlags As Long, ByVal lpWideCharStr As LongPtr, ByVal cchWideChar As Long, _
    ByVal lpMultiByteStr As LongPtr, ByVal cbMultiByte As Long, ByVal lpDefaultChar As LongPtr, _
    ByVal lpUsedDefaultChar As LongPtr) As Long
#Else
Private Declare Function m428_create Lib "m428_exchange.dll" () As Long
Private Declare Sub m428_destroy Lib "m428_exchange.dll" (ByVal ex As Long)
Private Declare Function m428_record_size Lib "m428_exchange.dll" (ByVal kind As Long) As Long
Private Declare Function m428_open Lib "m428_exchange.dll" (ByVal ex As Long, _
    ByRef path As Byte, ByVal path_len As Long, ByVal result As Long) As Long
Private Declare Function m428_count Lib "m428_exchange.dll" (ByVal ex As Long, _
    ByVal kind As Long) As Long
Private Declare Function m428_read_lines Lib "m428_exchange.dll" (ByVal ex As Long, _
    ByVal first As Long, ByVal count As Long, ByRef out As M428Line, ByVal item_size As Long) As Long
Private Declare Function m428_add_point Lib "m428_exchange.dll" (ByVal ex As Long, _
    ByRef at As M428Attr, ByVal x As Double, ByVal y As Double) As Long
Private Declare Function m428_save_answer Lib "m428_exchange.dll" (ByVal ex As Long, _
    ByRef path As Byte, ByVal path_len As Long, ByVal opts As Long, ByVal result As Long) As Long
Private Declare Function WideCharToMultiByte Lib "kernel32" (ByVal CodePage As Long, _
    ByVal dwFlags As Long, ByVal lpWideCharStr As Long, ByVal cchWideChar As Long, _
    ByVal lpMultiByteStr As Long, ByVal cbMultiByte As Long, ByVal lpDefaultChar As Long, _
    ByVal lpUsedDefaultChar As Long) As Long
#End If

' A text as the library takes it: its UTF-8 bytes (never the ANSI code page,
' which cannot hold every folder's name). Returns the number of bytes.
Private Function Utf8(ByVal s As String, ByRef bytes() As Byte) As Long
    Dim n As Long
    ReDim bytes(0 To 0)
    If Len(s) = 0 Then Exit Function
    n = WideCharToMultiByte(CP_UTF8, 0, StrPtr(s), Len(s), 0, 0, 0, 0)
    ReDim bytes(0 To n - 1)
    Utf8 = WideCharToMultiByte(CP_UTF8, 0, StrPtr(s), Len(s), VarPtr(bytes(0)), n, 0, 0)
End Function

' 0 answered, 1 no line, 2 the file not read, 3 the answer not saved, 4 the
' records above are not the library's.
Public Function MarkMidpoints(ByVal path As String) As Long
#If VBA7 Then
    Dim ex As LongPtr
#Else
    Dim ex As Long
#End If
    Dim p() As Byte, plen As Long, n As Long, i As Long
    Dim lines() As M428Line
    Dim probe As M428Line

    If LenB(probe) <> m428_record_size(M428_KIND_LINE) Then
        MarkMidpoints = 4                 ' a field left out: nothing is read or written
        Exit Function
    End If
    plen = Utf8(path, p)
    ex = m428_create()
    If m428_open(ex, p(0), plen, 0) <> M428_OK Then
        MarkMidpoints = 2                 ' nothing written
    Else
        n = m428_count(ex, M428_KIND_LINE)
        If n = 0 Then
            MarkMidpoints = 1             ' the drawing stays as it is
        Else
            ReDim lines(0 To n - 1)
            Call m428_read_lines(ex, 0, n, lines(0), LenB(lines(0)))
            For i = 0 To n - 1
                Call m428_add_point(ex, lines(i).att, (lines(i).x1 + lines(i).x2) / 2, _
                    (lines(i).y1 + lines(i).y2) / 2)
            Next i
            ' "hd", then every held entity, the points last: the whole answer, saved
            If m428_save_answer(ex, p(0), plen, 0, 0) <> M428_OK Then MarkMidpoints = 3
        End If
    End If
    m428_destroy ex
End Function
